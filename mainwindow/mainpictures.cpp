/*
 * Finds the window's pictures in the compiled-in resources and returns them as icons or pixmaps.
 * Lookups by number or key build a file name and end in mainIcon, which registers the resources on
 * first use and checks that the file exists. A missing picture therefore comes back null through
 * each of these paths.
 */
#include "mainwindow/mainpictures.h"

#include <QFile>
#include <QGuiApplication>

#include <map>

// The pictures are compiled into this static library; make sure they are registered.
static void registerMainPictures()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this helper stays outside mainwindow.
    Q_INIT_RESOURCE(mainwindow);
}

namespace mainwindow {

QIcon mainIcon(const QString& name)
{
    // The static initializer runs the registration once, before the first lookup.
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
    // value(0) gives an invalid size instead of failing when the icon lists no sizes.
    const QSize size = icon.availableSizes().value(0);
    return icon.pixmap(size, qApp ? qApp->devicePixelRatio() : 1.0);
}

QPixmap advertPixmap(int number)
{
    return mainPixmap(QStringLiteral("ad-%1").arg(number));
}

QIcon toolbarIcon(const QString& key, bool large)
{
    QString name = key;
    if (key == u"+")
        name = QStringLiteral("plus");
    else if (key == u"-")
        name = QStringLiteral("minus");
    // Key "+" with large set becomes "tool-plus-24"; "open" without it becomes "tool-open".
    return mainIcon(QStringLiteral("tool-") + name + (large ? QStringLiteral("-24") : QString()));
}

QIcon menuPicture(int number)
{
    static const std::map<int, QString> keys{
        {130, QStringLiteral("open")},  {132, QStringLiteral("save")},
        {136, QStringLiteral("print")}, {142, QStringLiteral("cut")},
        {144, QStringLiteral("copy")},  {146, QStringLiteral("paste")},
        {150, QStringLiteral("undo")},  {152, QStringLiteral("redo")},
        {166, QStringLiteral("help")},  {172, QStringLiteral("opt")},
        {181, QStringLiteral("clear")}};
    const auto it = keys.find(number);
    return it == keys.end() ? QIcon() : toolbarIcon(it->second, false);
}

} // namespace mainwindow
