#include "mainwindow/mainpictures.h"

#include <QFile>
#include <QGuiApplication>

// The pictures are compiled into this static library; make sure they are registered.
static void registerMainPictures()
{
    Q_INIT_RESOURCE(mainwindow);
}

namespace mainwindow {

QIcon mainIcon(const QString& name)
{
    static const bool registered = (registerMainPictures(), true);
    Q_UNUSED(registered);
    const QString path = QStringLiteral(":/mainwindow/%1.png").arg(name);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QPixmap mainPixmap(const QString& name)
{
    const QIcon icon = mainIcon(name);
    if (icon.isNull())
        return {};
    const QSize size = icon.availableSizes().value(0);
    return icon.pixmap(size, qApp ? qApp->devicePixelRatio() : 1.0);
}

QPixmap advertPixmap(int number)
{
    return mainPixmap(QStringLiteral("ad-%1").arg(number));
}

} // namespace mainwindow
