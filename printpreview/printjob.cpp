/*
 * Runs one print job from the printer dialog to the finished page. The orientation is preset
 * before the dialog opens, so the user sees it and may change it; the caller's draw function runs
 * only after the dialog was accepted. The wait cursor and the status hint cover the whole job and
 * are taken back on success, cancel and failure alike.
 */
#include "printpreview/printjob.h"

#include "platform/core/keystate.h"
#include "platform/ui/printfile.h"
#include "printpreview/pagemodel.h"
#include "services/rtfescape.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/commondialogs.h"
#include "services/ui/msgdialog.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace printpreview {
namespace {

constexpr int kTextPrintDiagram = 1137;
constexpr int kPrinterError = 482; // the run time's number for a printer that fails
constexpr int kTextNotWritten = 3459;

void showHint(const QString& text)
{
    if (const auto& hint = ComBas::appWindows().showHint)
        hint(text);
}

PrintDialog& installedDialog()
{
    // One dialog for the whole program; while it is empty, askPrinter() goes on to the scripted
    // answer and then the system dialog.
    static PrintDialog dialog;
    return dialog;
}

// The printer dialog; false when cancelled.
bool askPrinter(QPrinter& printer)
{
    if (installedDialog())
        return installedDialog()(printer);
    const modal::Question question{u"print"_qs, ComBas::resText(kTextPrintDiagram), {}, {}, 0};
    if (const std::optional<int> given = modal::answer(question))
        return *given == 0;
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    // The hook has to enclose exec(), so both calls stay next to it.
    modComDLG::hookDialog(-1, -1);
    const int answer = dialog.exec();
    modComDLG::unhookDialog();
    return answer == QDialog::Accepted;
}

} // namespace

void setPrintDialog(PrintDialog dialog)
{
    installedDialog() = std::move(dialog);
}

bool printDiagram(QPrinter& printer, const std::function<void(QPainter&)>& draw)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    showHint(ComBas::resText(kTextPrintDiagram));
    printer.setPageOrientation(pagemodel::uprightPage(ComBas::readSetting(3))
                                   ? QPageLayout::Portrait
                                   : QPageLayout::Landscape);
    bool printed = false;
    if (askPrinter(printer)) {
        const printfile::Outcome outcome =
            printfile::print(printer, [&](QPagedPaintDevice& device) {
                QPainter painter;
                if (!painter.begin(&device))
                    return false;
                draw(painter);
                // A failing end() counts as a failed print, just as a failing begin() does.
                return painter.end();
            });
        printed = outcome.printed;
        if (!printed) {
            // Override cursors form a stack. The wait cursor is popped while the message waits for
            // the user and pushed again afterwards, so the final restore finds its partner.
            QApplication::restoreOverrideCursor();
            const QString text =
                outcome.unwrittenFile.isEmpty()
                    ? u"Error while printing diagram: "_qs + QString::number(kPrinterError)
                    : ComBas::resText(kTextNotWritten, ComBas::rtfEscape(outcome.unwrittenFile));
            ComBas::showMsg(text, u"OO"_qs, {}, {}, QGuiApplication::applicationDisplayName(), 0,
                            {}, 0);
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
    }
    showHint({});
    QApplication::restoreOverrideCursor();
    return printed;
}

} // namespace printpreview
