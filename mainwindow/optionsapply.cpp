// The main window's settings item: the options dialog, then everything applied again.

#include "mainwindow/frmzorv.h"

#include "diagram/frmdiag.h"
#include "mainwindow/entryfields.h"
#include "mainwindow/frmoption.h"
#include "services/numberformat.h"
#include "services/settings.h"
#include "services/ui/dialogrecord.h"
#include "services/ui/fading.h"
#include "toolwindows/editor.h"
#include "worksheet/linestatements.h"
#include "worksheet/worksheeteditor.h"

#include "worksheet/scrollpos.h"

#include <QApplication>
#include <QTextCursor>

#include <cmath>

// Shows the options dialog and then applies the settings again, also after a cancel. Only the
// change of separators in the worksheet depends on the dialog having been accepted.
void frmZorv::pkEinst_Click()
{
    // Read before the dialog, as the mode is overwritten below and the two are compared.
    const int oldDecimalMode = ComBas::numberDisplay().decimalMode;
    ComBas::dialogCancelled = false;
    frmOption::showModal(*this, this);
    QCoreApplication::processEvents();
    setToolbarImages();
    // A window that was deleted leaves a null pointer in the list, hence the test before use.
    for (const QPointer<frmDiag>& window : diagForms_)
        if (window && window->isLoaded())
            window->taskCom(frmDiag::taskRelabel);
    for (const QPointer<frmEditor>& window : editorForms_)
        if (window && window->isLoaded())
            window->taskCom(frmEditor::taskRelabel);
    const double decimalMode = mainwindow::numberOf(ComBas::readSetting(5), 0);
    // The limit keeps the rounded value within int; a larger number, or NaN, gives mode 0.
    ComBas::numberDisplay().decimalMode =
        std::abs(decimalMode) < 1e9 ? int(std::lround(decimalMode)) : 0;
    buildMenus();
    // The worksheet's separators change with the setting only, never on cancel.
    // The replacement keeps every position, so the caret and the view stay where they were.
    const bool separatorChanged =
        !ComBas::dialogCancelled && ComBas::numberDisplay().decimalMode != oldDecimalMode;
    // setPlainText resets the caret and the scroll position, so both are saved first.
    const QTextCursor caret = txtF_->textCursor();
    const int anchor = caret.anchor(), position = caret.position();
    const modRTFtxtHighlight::ScrollPoint view = modRTFtxtHighlight::saveScrollPos(*txtF_, false);
    if (separatorChanged) {
        // Mode 1 passes '.' and then ',', so 3.14 becomes 3,14; other modes pass them the other
        // way round.
        const bool comma = ComBas::numberDisplay().decimalMode == 1;
        txtF_->setPlainText(lineStatements::withDecimalSeparator(
            txtF_->toPlainText(), comma ? u'.' : u',', comma ? u',' : u'.'));
    }
    rehighlightAll();
    if (separatorChanged) {
        QTextCursor restored(txtF_->document());
        // Setting the anchor first keeps the direction of the selection: anchor 8 and position 3
        // still select backwards.
        restored.setPosition(anchor);
        restored.setPosition(position, QTextCursor::KeepAnchor);
        txtF_->setTextCursor(restored);
        modRTFtxtHighlight::restoreScrollPos(*txtF_, view);
    }
    // No window stays at the slider's preview: each takes the effective opacity.
    const int level = modSpecialEffects::fadeLevel();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowType() != Qt::Popup &&
            window->windowType() != Qt::ToolTip)
            modSpecialEffects::setWindowAlpha(window, level);
    formResize();
}

void frmZorv::refreshEditorFont()
{
    taskCom(taskRefreshEditorFont);
}

void frmZorv::relabelWindows()
{
    taskCom(taskRelabel);
}

void frmZorv::showAngleMode(bool degrees)
{
    setAngleMode(degrees);
}
