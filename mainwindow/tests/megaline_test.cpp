// A result line of megabytes in the shown main window: the keys typed after it reach the sheet
// within seconds, with Escape during its output and without. Keys go to the focus widget as the
// window system hands them on; time is the wall clock, as the user sees it.

#include "mainwindow/tests/mainwindowfixture.h"
#include "platform/ui/escapepoller.h"
#include "tests/support/loadlimit.h"
#include "tests/support/modalscript.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>
#include <QTextBlock>
#include <QThread>
#include <QWindow>

#include <functional>

namespace {

class MegaLine : public MainWindowTest {
protected:
    static void press(Qt::Key key, char c = 0)
    {
        QWindow* window = QApplication::focusWidget()->window()->windowHandle();
        if (key != Qt::Key(0))
            QTest::keyClick(window, key);
        else
            QTest::keyClick(window, c);
    }
    static void type(const QString& keys)
    {
        for (const QChar c : keys)
            c == u'\n' ? press(Qt::Key_Return) : press(Qt::Key(0), c.toLatin1());
    }
};

// A row of a million random numbers is a line of about 13 million characters. With Escape once
// half of it is in the sheet, the line ends with "#" and the keys typed after Escape follow it;
// without, the keys typed during the evaluation follow the whole line. Before, the line was
// coloured again at every step of its output and laid out twice whole: the keys waited for tens
// of seconds.
TEST_F(MegaLine, KeysTypedAfterAMegabyteResultLineReachTheSheetWithinSeconds)
{
    // The program's own poller: Escape comes as a key through the event loop. The user's press
    // comes at the first poll of the window thread once the line is half in, so that a quick
    // machine cannot end the line before the press.
    struct AtHalf : keystate::EscapePoller {
        EventEscapePoller real;
        std::function<bool()> when;
        std::function<void()> press;
        bool escapePressed() override
        {
            if (when && QThread::currentThread() == qApp->thread() && when()) {
                when = nullptr;
                press();
            }
            return real.escapePressed();
        }
    } polls;
    keystate::setEscapePoller(&polls);
    const auto restore = qScopeGuard([] { keystate::setEscapePoller(nullptr); });
    const struct {
        bool escape;
        qint64 limitMs; // from Escape, or from Enter
    } rows[] = {{true, 12000}, {false, 25000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.escape ? "Escape" : "no Escape");
        main.reset();
        QFile::remove(home() + QStringLiteral("/ZORV_TXT.TMP")); // each row starts empty
        frmZorv& w = loadWithTheKeysInAnEmptySheet();
        WorksheetEditor& editor = *w.txtF();
        QElapsedTimer since;
        std::vector<ModalScript::Step> steps;
        steps.push_back({[] { return true; },
                         [&] {
                             since.start();
                             type(QStringLiteral("matrix(rand;1;1e6)\n"));
                         }});
        bool pressed = false;
        if (row.escape) {
            polls.when = [&] { return editor.document()->characterCount() > 6000000; };
            polls.press = [&] {
                since.start();
                press(Qt::Key_Escape);
                type(QStringLiteral("x"));
                pressed = true;
            };
            steps.push_back({[&] { return pressed; }, [] {}});
        } else
            steps.push_back({[] { return EvaluationGuard::busy(); },
                             [] { type(QStringLiteral("x")); }});
        ModalScript script(std::move(steps));
        const auto landed = [&editor](QChar c) {
            return !EvaluationGuard::busy() && editor.textCursor().block().text().contains(c);
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return script.finished() && landed(u'x'); }, 120000));
        type(QStringLiteral("y")); // typed once the first has come: the window takes keys again
        ASSERT_TRUE(QTest::qWaitFor([&] { return landed(u'y'); }, 120000));
        EXPECT_LT(since.elapsed(), limitAtThisLoad(row.limitMs));

        const QTextBlock caretLine = editor.textCursor().block();
        EXPECT_EQ(caretLine.text(), QStringLiteral("xy"));
        QString result; // the longest line
        for (QTextBlock b = editor.document()->begin(); b.isValid(); b = b.next())
            if (b.length() > result.size() + 1)
                result = b.text();
        EXPECT_GT(result.size(), 6000000);
        EXPECT_EQ(result.endsWith(u'#'), row.escape) << result.right(40).toStdString();
    }
}

} // namespace
