/*
 * Tests the calls through which the rest of the program evaluates formulas: as text with a
 * variable list, as a plain double, or as a timing run. The text calls return an empty string on
 * failure and leave the reason in state.evalErrorText; if asked, they also pass it to the message
 * display, which is replaced here by a recorder. Clock and Escape poller are global hooks that a
 * test sets to a local object and must set back to null before that object goes out of scope.
 */
#include "engine/tests/enginefixture.h"

#include "engine/enginetext.h"

#include "platform/core/keystate.h"

// Prints a fault when a comparison fails. It must stay outside the unnamed namespace below,
// because GoogleTest finds it by argument-dependent lookup in the namespace of EvalFault.
void PrintTo(const EvalFault& fault, std::ostream* os)
{
    *os << int(fault.kind) << " '" << fault.token.toStdString() << "' '"
        << fault.operand.toStdString() << "'";
}

namespace {

class RecordedMessages : public MessageDisplay {
public:
    // Keeps one row of five strings per message, in the order of the parameters, with the style as
    // decimal text.
    void showMessage(const QString& body, const QString& buttons, const QString& title,
                     const QString& defaultButton, int style) override
    {
        shown << QStringList{body, buttons, title, defaultButton, QString::number(style)};
    }
    QList<QStringList> shown;
};

class EntryPointTest : public EngineTest {
protected:
    EntryPointTest() { state.messages = &messages; }
    RecordedMessages messages;
};

TEST_F(EntryPointTest, EvalFormulaReadsTheVariableList)
{
    QString list = QStringLiteral("a=2; b=3,5");
    double im = 0;
    // The list accepts a decimal comma: 2 * 3.5 = 7.
    EXPECT_EQ(modParser::evalFormula(state, QStringLiteral("a*b"), list, false, im), "7");
    // A local is a name, the first "=" and the term up to the next ";" outside brackets.
    list = QStringLiteral("y=3=3; z=(3>=2)*(2=<2)*5");
    // y holds the result of the comparison 3=3, which is 1, and z is 1*1*5, so the product is 5.
    EXPECT_EQ(modParser::evalFormula(state, QStringLiteral("y*z"), list, false, im), "5")
        << state.evalErrorText.toStdString();

    // An entry without "=" is passed over and does not spoil the others.
    list = QStringLiteral("a=2; b");
    EXPECT_EQ(modParser::evalFormula(state, QStringLiteral("a*3"), list, false, im), "6");
    // A value beyond the number range is an error of the line, never a value left out.
    list = QStringLiteral("a=1e999;c=3");
    // 1e999 exceeds the range of a double. The call fails although the formula uses only c, so a
    // bad entry cannot go unnoticed.
    EXPECT_EQ(modParser::evalFormula(state, QStringLiteral("c"), list, false, im), "");
    EXPECT_FALSE(state.evalErrorText.isEmpty());
    list.clear();
    // Variables of an earlier call are not remembered: b is unknown once the list is empty.
    EXPECT_EQ(modParser::evalFormula(state, QStringLiteral("b"), list, false, im), "");
    EXPECT_EQ(state.evalErrorText, text(3942, {"b"}));

    list.clear();
    // The real part is returned as text and the imaginary part through im: (1+i)*2 = 2+2i.
    EXPECT_EQ(modParser::evalFormula(state, QStringLiteral("(1+i)*2"), list, false, im), "2");
    EXPECT_EQ(im, 2);
    EXPECT_TRUE(state.complexResultFlag);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(EntryPointTest, EvalFormulaShowsAFailureWhenAsked)
{
    QString list;
    double im = 0;
    const qint32 before = state.evalCount;
    // Only this call asks for a message, so one is recorded for two failures. The evaluation
    // counter rises by two, which includes the line that did not get past its brackets.
    EXPECT_EQ(modParser::evalFormula(state, QStringLiteral("1/0"), list, true, im), "");
    EXPECT_EQ(modParser::evalFormula(state, QStringLiteral("(1"), list, false, im), "");
    EXPECT_EQ(state.evalCount, before + 2);
    ASSERT_EQ(messages.shown.size(), 1);
    const QStringList& m = messages.shown.front();
    EXPECT_EQ(m[0], text(3930) + " \\par\\par " + text(3450) + text(3936, {"/", "0"}));
    EXPECT_EQ(m.mid(1), QStringList({"OO", text(3930), "0", "103"}));
}

TEST_F(EntryPointTest, EvalWithVarsNormalisesAndShowsItsOwnHeading)
{
    double im = 0;
    // The formula itself may hold a decimal comma here: 2.5 * 2 = 5.
    EXPECT_EQ(modParser::evalWithVars(state, QStringLiteral("2,5*2"), QString(), -1, 0, false, -1,
                                      im, false),
              "5");
    EXPECT_EQ(modParser::evalWithVars(state, QStringLiteral("q+1"), QStringLiteral("q=1"), -1, 0,
                                      true, -1, im, false),
              "2");
    EXPECT_EQ(modParser::evalWithVars(state, QStringLiteral("q"), QString(), -1, 0, true, -1, im,
                                      false),
              "");
    // The call before also allowed messages but succeeded, so the single entry comes from the
    // unknown q.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.front()[0],
              "\\b " + text(3931) + " \\b0\\par\\par " + text(3942, {"q"}));
}

TEST_F(EntryPointTest, AFieldWithTheCompilesOwnMarksIsRefusedAsTyped)
{
    double im = 0;
    EXPECT_EQ(modParser::evalWithVars(state, QStringLiteral("2e3+1"), QString(), -1, 0, false, -1,
                                      im, false),
              "2001");
    // The normaliser writes U+00AA for the "e" of a number, so a typed "2ª3" would look just like
    // 2e3. The error quotes the mark alone, which mid(1, 1) cuts out.
    for (const QString& typed : {QStringLiteral("2\u00AA3"), QStringLiteral("2\u00AC3"),
                                QStringLiteral("2\u00AE3")}) {
        EXPECT_EQ(modParser::evalWithVars(state, typed, QString(), -1, 0, false, -1, im, false),
                  "")
            << typed.toStdString();
        EXPECT_EQ(state.evalErrorText.toStdString(),
                  text(3942, {shownTypedText(typed.mid(1, 1))}).toStdString());
    }
    // A superscript with a digit after it is what the dead key ^ typed: its own message.
    EXPECT_EQ(modParser::evalWithVars(state, QStringLiteral("1\u00B93"), QString(), -1, 0, false,
                                      -1, im, false),
              "");
    // The message pairs the typed part with its reading as a power: superscript 1 and digit 3 join
    // to the exponent 13 over the base 1.
    EXPECT_EQ(state.evalErrorText.toStdString(),
              text(3180, {shownTypedText(QStringLiteral("\u00B93")), shownTypedText(QStringLiteral("1^13"))}).toStdString());
}

// A message quotes a long typed text by its start and its end: it fits the screen.
TEST_F(EntryPointTest, AMessageQuotesALongTypedTextShort)
{
    const struct {
        QString typed;
        int textId;
    } cases[] = {
        {QString(600000, QChar(0x00B2)), 3180},        // a superscript run
        {QStringLiteral("1.").repeated(100000), 3382}, // a number with many decimal marks
    };
    for (const auto& c : cases) {
        double im = 0;
        EXPECT_EQ(modParser::evalWithVars(state, c.typed, QString(), -1, 0, false, -1, im, false),
                  "");
        const QString message = state.evalErrorText;
        // The typed texts have 600000 and 200000 characters, yet the message stays under 4000. It
        // quotes the first 60 characters followed by an ellipsis.
        EXPECT_LT(message.size(), 4000) << c.textId;
        EXPECT_TRUE(message.contains(shownTypedText(c.typed.left(60) + QChar(0x2026))))
            << c.textId;
    }
}

TEST_F(EntryPointTest, TimingRunReportsTheElapsedSeconds)
{
    class SteppingClock : public keystate::Clock {
    public:
        // Each reading moves the clock on by 250 ms. A result of 0.25 therefore means that start
        // and end were successive readings; one more reading between them would give 0.5.
        qint64 nowMs() const override { return now += 250; }
        mutable qint64 now = 0;
    } clock;
    keystate::setClock(&clock);
    double im = 0;
    const QString elapsed = modParser::evalWithVars(state, QStringLiteral("t*1000+s"), QString(),
                                                    -10, 3, false, 0, im, true);
    keystate::setClock(nullptr);
    EXPECT_EQ(elapsed, "0.25");
}

TEST_F(EntryPointTest, EvalToDoubleKeepsTheCallersError)
{
    CVariables table;
    double im = 0;
    state.evalErrorText = QStringLiteral("outer");
    // Success leaves the text "outer" alone, so a nested evaluation does not wipe an error its
    // caller already holds; the failure below replaces it.
    EXPECT_EQ(modParser::evalToDouble(state, QStringLiteral("1+2"), table, im), 3.0);
    EXPECT_EQ(state.evalErrorText, "outer");
    EXPECT_EQ(modParser::evalToDouble(state, QStringLiteral("nope"), table, im), 0.0);
    EXPECT_EQ(state.evalErrorText, text(3942, {"nope"}));
    table.Add(QStringLiteral("w"), 4);
    state.evalErrorText.clear();
    EXPECT_EQ(modParser::evalToDouble(state, QStringLiteral("w*i"), table, im), 0.0);
    EXPECT_EQ(im, 4);
}

// A failed evaluation notes what it found at the fault, the innermost first, so that the
// worksheet can find it in the line; the notes belong to that error text only.
TEST_F(EntryPointTest, AFailedEvaluationNotesWhatItFoundAtTheFault)
{
    using Kind = EvalFault::Kind;
    // Replaces the fixture's SQR by one that evaluates a formula of its own. Its division by zero
    // is noted first and the enclosing SQR second, as the last row expects.
    functions.add("SQR", [this](CDoubleStack& s, CVariables& v) { // a term of its own, say
        double im = 0;
        s.Push(modParser::evalToDouble(state, QStringLiteral("2/(1-1)"), v, im), false, 0);
    });
    struct Row {
        QString formula;
        std::vector<EvalFault> faults;
    };
    // The rows share one state, so a row that expects no fault, such as the one after "7/0", also
    // proves that earlier notes are gone.
    const Row rows[] = {
        {"sin(1", {{Kind::MissingBracket, ")", {}}}},
        {"1+2)", {{Kind::MissingBracket, "(", {}}}},
        {"2^-x", {{Kind::SignedExponent, "^", {}}}},
        {"3+*4", {{Kind::MissingOperand, "+", {}}}},
        {"7/0", {{Kind::Operator, "/", "0"}}},
        {"1<=0", {}},                         // no fault: "<=" holds
        {"(1+i)<=2", {{Kind::Operator, "<=", "2"}}}, // shown as typed
        {"q+1", {{Kind::Name, "q", {}}}},
        {"sin(1)+nope(2)", {{Kind::Name, "nope", {}}}},
        {"1+sqr(0)", {{Kind::Operator, "/", "0"}, {Kind::Function, "SQR", {}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.formula.toStdString());
        QString list;
        double im = 0;
        modParser::evalFormula(state, row.formula, list, false, im);
        EXPECT_EQ(state.currentFaults(), row.faults);
    }

    // Another error text, or none, makes the notes stale.
    QString list;
    double im = 0;
    modParser::evalFormula(state, QStringLiteral("7/0"), list, false, im);
    // Changing the text alone is enough: the notes count only while the error text is the one they
    // were made for.
    state.evalErrorText = QStringLiteral("other");
    EXPECT_TRUE(state.currentFaults().empty());
    EXPECT_EQ(modParser::evalFormula(state, QStringLiteral("1+1"), list, false, im), "2");
    EXPECT_TRUE(state.currentFaults().empty());
}

TEST_F(EntryPointTest, ExecutePollsEscapeOnceAtTheStart)
{
    keystate::ScriptedEscapePoller poller;
    keystate::setEscapePoller(&poller);
    CParser parser(state);
    parser.ParseInfix(QStringLiteral("1+2*3"));
    EXPECT_EQ(parser.Execute(), 7.0);
    EXPECT_EQ(parser.Execute(), 7.0);
    keystate::setEscapePoller(nullptr);
    // Two runs make two polls, so neither the compile nor the single steps of this short list add
    // any.
    EXPECT_EQ(poller.polls(), 2);
}

} // namespace
