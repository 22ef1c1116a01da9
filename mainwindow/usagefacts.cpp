/*
 * Gathers the program's identity, this run's counters and the sizes of the document, undo store
 * and workspace into one UsageFacts value.
 */
#include "mainwindow/frmzorv.h"

#include "internet/reports.h"
#include "mainwindow/version.h"
#include "platform/core/runtime.h"
#include "platform/ui/rtfwriter.h"
#include "services/settings.h"
#include "worksheet/undostack.h"
#include "worksheet/worksheeteditor.h"

frmTip::UsageFacts frmZorv::usageFacts() const
{
    // The clock is read once, so the time text and the run length belong to the same moment. Times
    // count in days: a difference of 0.5 gives 0.5 * 24 * 60 * 60 = 43200 seconds.
    const double now = rt::now();
    return {.product = program::productName(),
            .title = program::title(),
            .version = program::versionNumber(program::versionMajor, program::versionMinor,
                                              program::versionRevision),
            .now = rt::dateTimeText(now),
            .statistics = ComBas::readSetting(59),
            .secondsThisRun = (now - startTime_) * 24 * 60 * 60,
            .evaluationsThisRun = state_->evalCount,
            .plainTextChars = txtF_->toPlainText().size(),
            .richTextChars = rtf::write(*txtF_->document()).size(),
            .undoBytes = undo_->undoMemorySize(),
            .workspace = frmTip::workspaceEntries(state_->matrices.userFields()),
            .systemInfo = frmTip::systemInfoText(frmTip::readSystemFacts())};
}
