#include "services/ui/pictures.h"

#include <QFile>

// The pictures are compiled into this static library; make sure they are registered.
static void registerPictures()
{
    Q_INIT_RESOURCE(pictures);
}

namespace ComBas {

QIcon picture(const QString& name)
{
    static const bool registered = (registerPictures(), true);
    Q_UNUSED(registered);
    const QString path = QStringLiteral(":/pictures/%1.png").arg(name);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

} // namespace ComBas
