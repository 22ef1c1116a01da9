/*
 * Shows a text in a docked editor window with a one-command File menu. load() docks the window and
 * fades it in, closeEvent() reverses both and clears loaded_, and that flag keeps a repeated close
 * from undocking twice and an early resize from snapping. The dock task and later resizes snap the
 * window through the docked flag of its slot.
 */
#include "toolwindows/editorshell.h"

#include "services/texts.h"
#include "services/ui/docking.h"
#include "services/ui/fading.h"
#include "services/ui/odmenus.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPlainTextEdit>

namespace {
constexpr int kFile = 1060, kClose = 1066;
} // namespace

frmEditor::frmEditor(int index, QWidget* parent) : QMainWindow(parent), index_(index)
{
    setObjectName(QStringLiteral("frmEditor"));
    setAttribute(Qt::WA_DeleteOnClose);
    text_ = new QPlainTextEdit(this);
    setCentralWidget(text_);
    mnuFile_ = menuBar()->addMenu(QString());
    mnuFileClose_ = mnuFile_->addAction(QString());
    connect(mnuFileClose_, &QAction::triggered, this, &frmEditor::closeWindow);
    relabel();
}

frmEditor::~frmEditor() = default;

bool& frmEditor::docked()
{
    auto& flags = ComBas::dockedFlags().editorDocked;
    // An index outside the list, such as -1, gets the window's own flag, so the reference returned
    // is valid in either case.
    return index_ >= 0 && index_ < int(flags.size()) ? flags[std::size_t(index_)] : ownDocked_;
}

void frmEditor::load()
{
    loaded_ = true;
    modDocking::dockForm(this);
    modODMenus::odmAttach(this, true);
    modSpecialEffects::fadeForm(this, true);
}

QVariant frmEditor::taskCom(int fTask, double, double, double)
{
    if (fTask == TaskDock)
        ComBas::snapToMainWindow(true, this, docked());
    else if (fTask == TaskRelabel)
        relabel();
    return {};
}

void frmEditor::relabel()
{
    mnuFile_->setTitle(ComBas::resText(kFile));
    mnuFileClose_->setText(ComBas::resText(kClose));
    modODMenus::odmMenuBarOwnerDraw(this);
}

void frmEditor::closeWindow()
{
    // close() runs closeEvent() before it returns, so the shared flag is up just for this window;
    // a plain close() by the program skips the fade.
    modSpecialEffects::fadeOnUnload = true;
    close();
    modSpecialEffects::fadeOnUnload = false;
}

void frmEditor::closeEvent(QCloseEvent* event)
{
    if (loaded_) {
        if (event->spontaneous() || modSpecialEffects::fadeOnUnload)
            modSpecialEffects::fadeForm(this, false);
        modDocking::undockForm(this);
        modODMenus::odmDetach(this);
        loaded_ = false;
    }
    QMainWindow::closeEvent(event);
}

void frmEditor::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (loaded_ && isVisible())
        ComBas::snapToMainWindow(true, this, docked());
}

void frmEditor::showText(const QString& text, const QString& tag)
{
    // The text area holds bare LF breaks, so text() returns LF even where CR LF came in.
    text_->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    setProperty("tag", tag);
}

QString frmEditor::text() const
{
    return text_->toPlainText();
}
