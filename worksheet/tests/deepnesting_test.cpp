#include "worksheet/tests/worksheetfixture.h"

namespace {

using DeepNesting = WorksheetTest;

// Enter on a line of ten thousand nested brackets, balanced or not, answers at once: the
// line's length limit or the bracket error, shown as a message, the line kept.
TEST_F(DeepNesting, TenThousandNestedBracketsAnswer)
{
    const QString open(10000, QLatin1Char('(')), close(10000, QLatin1Char(')'));
    const struct {
        QString line;
        int text;
    } cases[] = {
        {open + "1" + close, 3941},
        {"-" + open + "1" + close, 3941},
        {open + "1", 3932},
        {open + "sin(1)" + close.left(9000), 3932},
    };
    for (const auto& c : cases) {
        messages.shown.clear();
        setText(c.line, int(c.line.size()));
        enter();
        EXPECT_EQ(text(), c.line + "\r\n") << text().mid(c.line.size()).toStdString();
        ASSERT_EQ(messages.shown.size(), 1u) << c.line.size();
        EXPECT_TRUE(messages.shown.back().body.contains(
            ComBas::resText(c.text, QStringList{c.line.count('(') > c.line.count(')') ? ")" : "("})
                .left(20)))
            << messages.shown.back().body.toStdString();
    }
}

} // namespace
