/*
 * Installs or removes one shared Qt translator, kept between calls, so that Qt's built-in texts
 * switch between German and English.
 */
#include "services/ui/qtlanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ComBas {

bool followLanguageInQtDialogs(bool german)
{
    static QTranslator* translator = nullptr;
    if (!german) {
        if (translator)
            QCoreApplication::removeTranslator(translator);
        return true;
    }
    if (!translator) {
        translator = new QTranslator(QCoreApplication::instance());
        if (!translator->load(QStringLiteral("qtbase_de"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            // Reset as well as deleted, so that a later German call tries the load again.
            delete translator;
            translator = nullptr;
            return false;
        }
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace ComBas
