#include "services/ui/commondialogs.h"

#include "platform/core/keystate.h"
#include "platform/ui/escapepoller.h"
#include "services/texts.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <memory>

namespace modComDLG {
namespace {

// Moves each dialog window to the target as it is about to be shown.
class DialogPlacer : public QObject {
public:
    DialogPlacer(int x, int y) : x_(x), y_(y) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() != QEvent::Show || !dialog || !dialog->isWindow())
            return false;
        const QScreen* screen = dialog->screen();
        if (!screen)
            return false;
        const QPoint centre =
            centredPosition(dialog->frameGeometry().size(), screen->geometry().size());
        if (x_ == -1)
            x_ = centre.x();
        if (y_ == -1)
            y_ = centre.y();
        dialog->move(x_, y_);
        return false;
    }

private:
    int x_;
    int y_;
};

std::unique_ptr<DialogPlacer>& placer()
{
    static std::unique_ptr<DialogPlacer> installed;
    return installed;
}

// Hooked for the life of one dialog call.
struct ScopedHook {
    ScopedHook() { hookDialog(-1, -1); }
    ~ScopedHook() { unhookDialog(); }
};

bool proposedByHook(const QString& kind, const QString& title, const QString& text, bool& accepted)
{
    const std::optional<int> given = modal::answer({kind, title, text, {}, 0});
    if (!given)
        return false;
    accepted = *given == 0;
    return true;
}

// Without a folder of its own a file dialog opens in the user's documents (or home) folder, not
// in whatever folder the program was started from.
QString defaultFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// A save dialog that gives the chosen type's extension to a name that ends in none of the
// filter's types ("run1.5" becomes "run1.5.JPG"), before the question about replacing a file.
// A name that ends in the extension of another kind of file ("curve.png") is left as typed: the
// caller says that it cannot write that kind instead of writing another under a name that hides it.
class SaveDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // The dialog's own Return and Save end here, not in a replaced accept().
    void done(int result) override
    {
        const QStringList files = selectedFiles();
        const QString suffix = defaultSuffix();
        if (result == Accepted && !extending_ && files.size() == 1 && !suffix.isEmpty() &&
            !typeListed(QFileInfo(files[0]).suffix()) && !namesAFileType(files[0])) {
            extending_ = true;
            const QString extended = QFileInfo(files[0]).absoluteFilePath() + u'.' + suffix;
            // selectFile() leaves the name box alone while it has the keyboard.
            if (auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                box->setText(extended);
            else
                selectFile(extended);
            QFileDialog::accept(); // asks about a file of the new name, then ends here again
            extending_ = false;
            return;
        }
        QFileDialog::done(result);
    }

private:
    bool extending_ = false;

    // An extension of letters that the system knows as a file type (png, pdf, html).
    static bool namesAFileType(const QString& file)
    {
        const QString suffix = QFileInfo(file).suffix();
        if (suffix.isEmpty() || !std::all_of(suffix.cbegin(), suffix.cend(),
                                             [](QChar c) { return c.isLetter(); }))
            return false;
        const QMimeType type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension);
        return type.isValid() && !type.isDefault();
    }

    bool typeListed(const QString& suffix) const
    {
        if (suffix.isEmpty())
            return false;
        static const QRegularExpression pattern(u"\\*\\.(\\w+)"_qs);
        for (const QString& nameFilter : nameFilters())
            for (const QRegularExpressionMatch& m : pattern.globalMatch(nameFilter))
                if (m.captured(1).compare(suffix, Qt::CaseInsensitive) == 0)
                    return true;
        return false;
    }
};

QString runFileDialog(QFileDialog& dialog, const QString& path)
{
    const QFileInfo start(path.trimmed());
    if (!start.path().isEmpty() && start.path() != u"."_qs)
        dialog.setDirectory(start.path());
    else
        dialog.setDirectory(defaultFolder());
    dialog.selectFile(start.fileName());
    ScopedHook hook;
    // Opened by a running formula, it is a box of it: a formula typed on goes to the worksheet.
    EvaluationGuard::keepTypedAhead(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    if (files.size() <= 1)
        return files.value(0);
    QStringList parts{QFileInfo(files.first()).absolutePath()};
    for (const QString& file : files)
        parts.append(QFileInfo(file).fileName());
    return parts.join(QChar(0));
}

} // namespace

void hookDialog(int x, int y)
{
    placer() = std::make_unique<DialogPlacer>(x, y);
}

void unhookDialog()
{
    placer().reset();
}

QPoint centredPosition(QSize window, QSize screen)
{
    const auto centre = [](int s, int w) { return static_cast<int>(std::lround((s - w) / 2.0)); };
    return {centre(screen.width(), window.width()), centre(screen.height(), window.height())};
}

QString qtFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1].trimmed().replace(u';', u' ');
        const QString described = parts[i].trimmed();
        filters.append(described.endsWith(u'(' + patterns + u')')
                           ? described
                           : described + u" ("_qs + patterns + u')');
    }
    return filters.join(u";;"_qs);
}

QString showOpenDialog(const QString& path, const QString& filter, const QString& title,
                       bool multiSelect)
{
    bool accepted = false;
    if (proposedByHook(u"openFile"_qs, title, path, accepted))
        return accepted ? path : QString();
    QFileDialog dialog(QApplication::activeWindow(), title, QString(), qtFilter(filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    return runFileDialog(dialog, path);
}

QString showSaveDialog(const QString& path, const QString& filter, const QString& title,
                       bool filterSuffix)
{
    bool accepted = false;
    if (proposedByHook(u"saveFile"_qs, title, path, accepted))
        return accepted ? path : QString();
    SaveDialog dialog(QApplication::activeWindow(), title, QString(), qtFilter(filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (filterSuffix) {
        // "JPEG (*.JPG)" gives "JPG", which the dialog gives to a name without the type's.
        const auto follow = [&dialog](const QString& nameFilter) {
            static const QRegularExpression pattern(u"\\*\\.(\\w+)"_qs);
            dialog.setDefaultSuffix(pattern.match(nameFilter).captured(1));
        };
        follow(dialog.selectedNameFilter());
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
    }
    return runFileDialog(dialog, path);
}

} // namespace modComDLG

namespace ComBas {

bool chooseColor(QRgb& colour)
{
    const QString title = resText(2803);
    bool accepted = false;
    if (modComDLG::proposedByHook(u"colour"_qs, title, QColor(colour).name(), accepted))
        return accepted;
    QColorDialog dialog(QColor::fromRgb(colour), QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    modComDLG::ScopedHook hook;
    EvaluationGuard::keepTypedAhead(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    colour = dialog.selectedColor().rgb();
    return true;
}

bool chooseFont(QFont& font)
{
    bool accepted = false;
    if (modComDLG::proposedByHook(u"font"_qs, QString(), font.toString(), accepted))
        return accepted;
    QFontDialog dialog(font, QApplication::activeWindow());
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    modComDLG::ScopedHook hook;
    EvaluationGuard::keepTypedAhead(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    font = dialog.selectedFont();
    return true;
}

} // namespace ComBas
