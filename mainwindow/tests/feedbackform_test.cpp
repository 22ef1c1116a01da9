/*
 * Types a matrix assignment into the loaded main window, evaluates it, then clicks Help items and
 * compares the boxes that the fixture collects in questions with resource texts and live values of
 * the same window.
 */
#include "mainwindowfixture.h"

#include "math/unitconversion.h"
#include "services/ui/rtfplain.h"
#include "worksheet/worksheeteditor.h"

namespace {

class FeedbackFormTest : public MainWindowTest {};

QString plain(int id)
{
    return ComBas::rtfToPlain(ComBas::resText(id));
}

TEST_F(FeedbackFormTest, HelpItemsShowTheUnitsTheUsageReportOfThisRunAndTheFeedbackForm)
{
    frmZorv& w = load();
    int unused = 0;
    for (const QChar c : QStringLiteral("m := matrix(1:2; 3:4)")) {
        int key = c.unicode();
        w.taskCom(frmZorv::taskEditorKeyPress, key, unused);
    }
    w.taskCom(frmZorv::taskEvaluateLine);
    // The clock counts in days, so this is 90 seconds; it moves after load() so that the report
    // gives 90 sec of running time.
    now += 90.0 / 86400;
    // Clearing first makes back() the last box of this click; if that is no tip, an empty Question
    // comes back and the comparisons fail without reading an empty list.
    const auto shown = [this, &w](int item) {
        questions.clear();
        w.mnuHelpI_Click(item);
        // In the mail modes the relay that is off as installed is said before the form.
        return !questions.empty() && questions.back().kind == "tip" ? questions.back()
                                                                    : modal::Question{};
    };

    const modal::Question units = shown(3);
    EXPECT_EQ(units.title, plain(1197));
    EXPECT_EQ(units.text, modMathConversion::unitListText(modMathConversion::buildUnitTable())
                              .replace("\r\n", "\n"));

    const modal::Question report = shown(13);
    EXPECT_EQ(report.title, plain(1198));
    const QString undo = QString::number(w.taskCom(frmZorv::taskUndoMemorySize).toInt());
    // The text size is two bytes per UTF-16 unit, and m is padded to 28 columns before its 2x2
    // size.
    for (const QString& line :
         {QStringLiteral("Zorvan Pro - BENCHMARK\n"), QStringLiteral("\nNumber of starts: \t1\n"),
          QStringLiteral("\nTotal running time: \t90 sec\n"),
          QStringLiteral("\nNumber of evaluations: \t1\n"),
          QStringLiteral("\nZorvan text size: \t%1/").arg(2 * w.txtF()->toPlainText().size()),
          QStringLiteral("\nRedo & undo stack size: \t%1 Bytes\n").arg(undo),
          QStringLiteral("\nWORK SPACE:\nm") + QString(27, u' ') + QStringLiteral("2x2\n"),
          QStringLiteral("\nSYSTEM-INFORMATION\n")})
        EXPECT_TRUE(report.text.contains(line)) << line.toStdString();

    answer = [](const modal::Question&) { return 1; }; // cancel
    EXPECT_EQ(shown(10).title, plain(3036));
    EXPECT_EQ(shown(11).title, plain(3035));
}

} // namespace
