#include "functions/tests/functionsfixture.h"

#include "functions/computation.h"

#include "math/tests/mathreference.h"

#include "platform/core/checked.h"
#include "services/numberformat.h"

#include <QScopeGuard>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using Kind = checked::ArithmeticError::Kind;

QString platformText(Kind kind)
{
    return ComBas::resText(checked::ArithmeticError(kind).textId());
}

class RecordedProgress : public ProgressDisplay {
public:
    void showProgress(const QString& text, int percentMode, bool reset) override
    {
        calls.append(QStringLiteral("%1|%2|%3").arg(text).arg(percentMode).arg(reset));
    }
    QStringList calls;
};

class RunningVariableTest : public FunctionsTest {
protected:
    RunningVariableTest() { state.progress = &progress; }
    ~RunningVariableTest() override { state.progress = nullptr; }

    RecordedProgress progress;
};

TEST_F(RunningVariableTest, SumsAndProducts)
{
    const struct {
        const char* formula;
        double re, im;
    } cases[] = {
        {"SUM(k;k;1;100)", 5050, 0},
        {"SUM(1/k;k;1;10)", 2.9289682539682538, 0}, // the probe at k = 0 is no pass
        {"SUM(SUM(j*k;j;1;2);k;1;2)", 9, 0},
        {"SUM(k;k;1;3;0)", 6, 0},
        {"SUM(k;k;3;1;-1)", 6, 0},
        {"SUM(k;k;5;1)", 0, 0},
        {"SUM(k+k*i;k;1;2)", 3, 3},
        {"PROD(i;k;1;2)", -1, 0},
        {"PROD(k;k;1;5)", 120, 0},
        {"PROD(k;k;5;1)", 1, 0},
        {"SUM(k;k;0;1;0,25)", 2.5, 0},
    };
    for (const auto& c : cases) {
        double im = 0;
        EXPECT_NEAR(eval(c.formula, &im), c.re, 1e-12) << c.formula;
        EXPECT_EQ(im, c.im) << c.formula;
        EXPECT_EQ(state.evalErrorText, QString()) << c.formula;
        EXPECT_EQ(state.busyLevel, 0) << c.formula;
    }
    EXPECT_TRUE(progress.calls.contains("Evaluate sum|1|0"));
    EXPECT_TRUE(progress.calls.contains("Evaluate product|1|0"));
    EXPECT_EQ(hints.texts.last(), QString()); // the outermost loop clears the panel
}

TEST_F(RunningVariableTest, AFailingPassOrAnOverflowStopsTheLoopWithItsError)
{
    EXPECT_EQ(eval("SUM(1/(k-2);k;1;3)"), 0.0);
    EXPECT_TRUE(state.evalErrorText.startsWith(platformText(Kind::DivisionByZero)))
        << state.evalErrorText.toStdString();
    EXPECT_EQ(eval("SUM(1E300*1E8;k;1;3)"), 0.0);
    EXPECT_TRUE(state.evalErrorText.startsWith(platformText(Kind::Overflow)));
    EXPECT_EQ(eval("PROD(1E200;k;1;2)"), 0.0);
    EXPECT_TRUE(state.evalErrorText.startsWith(platformText(Kind::Overflow)))
        << state.evalErrorText.toStdString();
    EXPECT_EQ(state.busyLevel, 0);
}

TEST_F(RunningVariableTest, EscapeStopsALongSum)
{
    keystate::ScriptedEscapePoller poller;
    keystate::setEscapePoller(&poller);
    poller.pressAt(5000);
    EXPECT_EQ(eval("SUM(k;k;1;1000000)"), 0.0);
    EXPECT_EQ(state.evalErrorText, "Evaluation canceled");
    EXPECT_EQ(poller.polls(), 5000);
    EXPECT_EQ(state.busyLevel, 0);
    EXPECT_EQ(hints.texts.last(), QString());
}

// A press that only one poll sees (a tap) ends the whole evaluation, wherever that poll is: in
// the inner sum of the outer one's first look at its term, in a later inner sum, or the first
// poll of a loop (a press before the loop started). A press before the evaluation counts not,
// and the next evaluation starts without the stop.
TEST_F(RunningVariableTest, ATapEndsTheWholeEvaluation)
{
    const struct {
        const char* formula;
        int pressAt;
        double value; // 0: canceled at that poll
    } cases[] = {
        {"sum(k;k;1;1000000)", 1, 500000500000.0},
        {"sum(k;k;1;1000000)", 2, 0},
        {"sum(sum(k;k;1;1000);j;1;1000)", 500, 0},
        {"sum(sum(k;k;1;1000);j;1;1000)", 1500, 0},
        {"sum(sum(k;k;1;1000);j;1;1000)", 3003, 0},
        {"sum(sum(k;k;1;100);j;1;100)", 0, 505000.0},
    };
    keystate::ScriptedEscapePoller poller;
    keystate::setEscapePoller(&poller);
    for (const auto& c : cases) {
        poller = keystate::ScriptedEscapePoller();
        if (c.pressAt > 0) poller.pressAt(c.pressAt);
        EXPECT_EQ(eval(c.formula), c.value) << c.formula << " " << c.pressAt;
        if (c.value == 0) {
            EXPECT_EQ(state.evalErrorText, "Evaluation canceled") << c.formula << " " << c.pressAt;
            EXPECT_EQ(poller.polls(), c.pressAt) << c.formula;
        } else {
            EXPECT_EQ(state.evalErrorText, "") << c.formula << " " << c.pressAt;
        }
        EXPECT_EQ(state.busyLevel, 0) << c.formula;
    }
    keystate::setEscapePoller(nullptr);
}

TEST_F(RunningVariableTest, EscapeStopsAFixedPointIterationAndADerivative)
{
    const struct {
        const char* formula;
        int pressAt;
    } cases[] = {
        {"fixP(x+1;x;1;6;1e9;0)", 5000}, // a billion iterations without a fixed point
        // (lfac has no derivative rule: the differences of its samples are searched.)
        {"diff(sin(x)*lfac(x);x;3;3)", 3},
    };
    keystate::ScriptedEscapePoller poller;
    keystate::setEscapePoller(&poller);
    for (const auto& c : cases) {
        poller = keystate::ScriptedEscapePoller();
        poller.pressAt(c.pressAt);
        EXPECT_EQ(eval(c.formula), 0.0) << c.formula;
        EXPECT_EQ(state.evalErrorText, "Evaluation canceled") << c.formula;
        EXPECT_EQ(poller.polls(), c.pressAt) << c.formula;
        EXPECT_EQ(state.busyLevel, 0) << c.formula;
    }
    keystate::setEscapePoller(nullptr);
}

// Wherever Escape comes while diff runs, from the probe of its term through every scan of its
// samples, diff stops at that very poll: a press between the polls of a loop inside the term is
// not thrown away, and one that stops that loop stops diff. (The first poll is the evaluation's
// own start, which consumes a press made before it.) The terms hold parts without a derivative
// rule (a sum, lfac, an integral), whose samples are searched.
TEST_F(RunningVariableTest, EscapeStopsADerivativeWhereverItComes)
{
    const char* formulas[] = {
        "diff(sum(sin(k*x)/k;k;1;20);x;1)",
        "diff(FIX(20*x)/20+lfac(x);x;710201.7000011669)",
        "diff(ln(3*x+1.5)*lfac(x+2);x;-0.4999999999999694)",
        "diff(x+int(t*x;t;0;1);x;2;2)",
    };
    keystate::ScriptedEscapePoller poller;
    keystate::setEscapePoller(&poller);
    for (const char* formula : formulas) {
        poller = keystate::ScriptedEscapePoller();
        eval(formula);
        const int polls = poller.polls();
        ASSERT_GT(polls, 10) << formula;
        for (int at = 2; at <= polls; at += std::max(1, polls / 60)) {
            poller = keystate::ScriptedEscapePoller();
            poller.pressAt(at);
            EXPECT_EQ(eval(formula), 0.0) << formula << " at poll " << at;
            EXPECT_EQ(state.evalErrorText, "Evaluation canceled") << formula << " at poll " << at;
            EXPECT_EQ(poller.polls(), at) << formula;
        }
    }
    keystate::setEscapePoller(nullptr);
}

TEST_F(RunningVariableTest, FixedPointsAreMessages)
{
    const struct {
        const char* formula;
        QString comment;
    } cases[] = {
        {"fixP(x;x;5)", "'" + ComBas::resText(3752, QStringList{"x", "5", "2"})},
        {"fixP(-x;x;1)", "'" + ComBas::resText(3751, QStringList{"1000", "6", "x", "1"})},
        // Six digits are asked for and shown (0.7390851332...).
        {"fixP(cos(y);y)", "'" + ComBas::resText(3752, QStringList{"y", "0.739085", "41"})},
        {"fixP(2*x;x;1;15)", "'" + ComBas::resText(3751, QStringList{"1000", "4", "x", "1"})},
        // Iterates at the overflow value have not converged.
        {"fixP(x^2+1;x)", "'" + ComBas::resText(3423, QStringList{"10", "x", "1"})},
    };
    for (const auto& c : cases) {
        eval(c.formula);
        EXPECT_EQ(state.evalErrorText, QString()) << c.formula;
        EXPECT_EQ(state.resultComment, c.comment) << c.formula;
        EXPECT_EQ(state.resultType, ResultType::Message) << c.formula;
    }
    EXPECT_EQ(eval("fixP(x;x;5)"), 5.0);
    EXPECT_EQ(eval("fixP(-x;x;1)"), 0.0);

    eval("fixP(1/x;x;0)"); // the first iterate fails
    EXPECT_TRUE(state.evalErrorText.startsWith(ComBas::resText(3753, "1")))
        << state.evalErrorText.toStdString();
    EXPECT_EQ(state.resultComment, QString());
}

// The matrices a pass makes are dropped when the pass ends: the store does not grow with the
// number of passes, and a matrix made before the loop (A*3 here) stays.
TEST_F(RunningVariableTest, APassLeavesNoTemporaries)
{
    installComputation(state, &library); // the matrix operators
    namedMatrix("A", {{1, 3}, {2, 4}});   // det(A) = -2
    EXPECT_NEAR(eval("det(A*3)+SUM(det(A*k)+det(A*k*2);k;1;1000)"), -18 - 10 * 333833500.0,
                1e-3);
    EXPECT_EQ(state.evalErrorText, QString());
    EXPECT_EQ(state.matrices.tempFieldCounter(), 0); // A*3 only
    EXPECT_EQ(state.matrices.tempFields().size(), 1u);
}

TEST_F(RunningVariableTest, Derivatives)
{
    const struct {
        const char* formula;
        double value, tolerance;
    } cases[] = {
        {"diff(x^2;x;3)", 6, 1e-8},       {"diff(x^3;x;2;2)", 12, 1e-5},
        {"diff(sin(x);x;0;3)", -1, 1e-3}, {"diff(x^2;x;3;0)", 9, 0}, // order 0: the value
        {"diff(x^2;x;3;-1)", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(eval(c.formula), c.value, c.tolerance) << c.formula;
        EXPECT_EQ(state.evalErrorText, QString()) << c.formula;
    }
    eval("diff(1/(x-x);x;1)");
    EXPECT_FALSE(state.evalErrorText.isEmpty());
}

// A unit of the n-th significant digit of v.
double unitOfDigit(double v, int n)
{
    return std::pow(10.0, std::floor(std::log10(std::fabs(v))) + 1 - n);
}

// The number that a message of fixP or diff shows in place of %n, with the other placeholders
// filled as given.
std::optional<QString> shownPart(const QString& message, int textId, QStringList fill, int n)
{
    fill[n - 1] = QStringLiteral("\x01");
    const QString pattern = ComBas::resText(textId, fill);
    const QString before = pattern.section(QChar(1), 0, 0);
    const QString after = pattern.section(QChar(1), 1).section(QChar(2), 0, 0);
    if (!message.startsWith(before)) return std::nullopt;
    const QString rest = message.mid(before.size());
    const qsizetype end = after.isEmpty() ? rest.size() : rest.indexOf(after);
    if (end < 0) return std::nullopt;
    return rest.left(end);
}

// Near 0, far from it and next to poles and branch points: every row of the references to
// 1e-10 (order 1) or 1e-7 (orders 2 and 3).
TEST_F(RunningVariableTest, DerivativesMatchTheReferences)
{
    const auto text = [](double v) { return QString::number(v, 'g', 17); };
    int checked = 0;
    for (const MathReference4& r : allReferences4()) {
        const QString routine = QString::fromLatin1(r.routine);
        if (!routine.startsWith("diff:")) continue;
        const QString formula =
            "diff(" + routine.mid(5) + ";x;" + text(r.a) + ";" + text(r.b) + ")";
        state.resultComment.clear();
        const double v = eval(formula);
        EXPECT_EQ(state.evalErrorText, QString()) << formula.toStdString();
        if (state.resultComment.isEmpty()) {
            EXPECT_NEAR(v, r.value, (r.b == 1 ? 1e-10 : 1e-7) * std::fabs(r.value) + 1e-300)
                << formula.toStdString();
        } else {
            // Fewer digits, as many as the comment says, and no fewer than the aim less two.
            const std::optional<QString> digits =
                shownPart(state.resultComment, 3601, QStringList{QString()}, 1);
            ASSERT_TRUE(digits) << formula.toStdString();
            const int n = digits->toInt();
            EXPECT_GE(n, r.b == 1 ? 8 : 5) << formula.toStdString();
            EXPECT_LE(std::fabs(v - r.value), unitOfDigit(r.value, n) * (1 + 1e-9))
                << formula.toStdString();
        }
        ++checked;
    }
    EXPECT_GT(checked, 90);
}

// Where no derivative exists (a pole, a jump, a kink at x), or the term fails at x, a message.
TEST_F(RunningVariableTest, NoDerivativeIsAMessage)
{
    const struct {
        const char* formula;
        const char* failure; // the term's own failure, or none for the derivative's message
    } cases[] = {
        {"diff(1/x;x;0)", "Division by zero"},   {"diff(1/x^2;x;0)", "Division by zero"},
        {"diff(ln(x);x;0)", "Invalid argument"},  {"diff(abs(x);x;0)", nullptr},
        {"diff(sgn(x);x;0)", nullptr},            {"diff(sgn(x);x;0;2)", nullptr},
        {"diff(x*abs(x);x;0;2)", nullptr},        {"diff(sgn(x)*x^2;x;0;2)", nullptr},
        {"diff(abs(x);x;0;3)", nullptr},          {"diff(exp(x);x;710)", nullptr},
    };
    for (const auto& c : cases) {
        eval(c.formula);
        const QString& error = state.evalErrorText;
        if (c.failure)
            EXPECT_TRUE(error.contains(c.failure)) << c.formula << ": " << error.toStdString();
        else
            EXPECT_TRUE(error.startsWith(ComBas::resText(3427).section("%1", 0, 0).left(20)))
                << c.formula << ": " << error.toStdString();
    }
    // ... while a smooth term whose derivative is 0 there, or whose kink is two orders up, has one.
    for (const char* formula : {"diff(cos(x);x;0)", "diff(5;x;1)", "diff(abs(x)^3;x;0)",
                                "diff(x^2;x;0;3)", "diff(x^4*sgn(x);x;0;2)"}) {
        EXPECT_NEAR(eval(formula), 0.0, 1e-12) << formula;
        EXPECT_EQ(state.evalErrorText, QString()) << formula;
    }
}

// The order of a diff formula, 1 when it is left out.
int orderOf(const char* formula)
{
    const QString order = QString(formula).section(';', 3, 3).section(')', 0, 0);
    return order.isEmpty() ? 1 : order.toInt();
}

// The reference rounded to n significant digits.
double roundedTo(double v, int n)
{
    return QString::number(v, 'e', n - 1).toDouble();
}

// Staircases (FIX, ROUND, INT, sgn, a step built with if) beside the references: at a jump a
// message, elsewhere 0 or that message, never another value; the rows of diff where the step
// search was fooled (a staircase seen as a slope, also beside a steep smooth part, a term whose
// rounding tilts it next to the end of its domain, values in the subnormal range) give the
// reference to 1e-10 (order 1) or 1e-7, or the digits their comment calls reliable, the last
// of them off by one at most.
TEST_F(RunningVariableTest, DerivativesOfStaircasesAndRoundedTermsMatchTheReferences)
{
    const QString noDerivative = ComBas::resText(3427).section("%1", 0, 0);
    int rows = 0;
    for (const FormulaReference& r : formulaReferences()) {
        if (r.kind > 2) continue;
        ++rows;
        state.resultComment.clear();
        const double v = eval(r.formula);
        const QString& error = state.evalErrorText;
        SCOPED_TRACE(std::string(r.formula) + " gives " + std::to_string(v) + " " +
                     error.toStdString() + state.resultComment.toStdString());
        if (r.kind == 2) {
            EXPECT_TRUE(error.startsWith(noDerivative));
            continue;
        }
        if (r.kind == 1) {
            EXPECT_TRUE(error.startsWith(noDerivative) || (error.isEmpty() && v == 0.0));
            continue;
        }
        ASSERT_EQ(error, QString());
        if (r.value == 0.0) {
            EXPECT_EQ(v, 0.0);
        } else if (state.resultComment.isEmpty()) {
            EXPECT_NEAR(v, r.value, (orderOf(r.formula) == 1 ? 1e-10 : 1e-7) * std::fabs(r.value));
        } else {
            const std::optional<QString> digits =
                shownPart(state.resultComment, 3601, QStringList{QString()}, 1);
            ASSERT_TRUE(digits);
            const int n = digits->toInt();
            EXPECT_GE(n, 3);
            EXPECT_LE(std::fabs(v - r.value), unitOfDigit(r.value, n) * (1 + 1e-9));
            EXPECT_EQ(v, roundedTo(v, n)); // no digit beyond those
        }
    }
    EXPECT_EQ(rows, 33 + 5 * 40);
}

// Slowly contracting maps and rates near -1: the fixed point shown holds the digits asked for,
// or fewer where the rounding of the iterates leaves no more, each of them right; a formula
// goes on with the fixed point as shown.
TEST_F(RunningVariableTest, FixedPointsShowOnlyRightDigits)
{
    int rows = 0;
    for (const FormulaReference& r : formulaReferences()) {
        if (r.kind < 3) continue;
        ++rows;
        state.resultComment.clear();
        const double value = eval(r.formula);
        SCOPED_TRACE(std::string(r.formula) + ": " + std::to_string(value) + " " +
                     state.resultComment.toStdString());
        const QString asked = QString(r.formula).section(';', 3, 3);
        const int digits = asked.isEmpty() ? 6 : asked.toInt();
        // The reference rounded to the digits asked or a few less.
        const auto oneOfItsRoundings = [&](double v) {
            for (int n = digits; n >= digits - 4; --n)
                if (std::fabs(v - roundedTo(r.value, n)) <= 1e-15 * std::fabs(r.value))
                    return true;
            return false;
        };
        if (r.kind == 4) {
            EXPECT_TRUE(oneOfItsRoundings(value));
            continue;
        }
        const std::optional<QString> shown =
            shownPart(state.resultComment.mid(1), 3752, QStringList{"x", QString(), "\x02"}, 2);
        ASSERT_TRUE(shown);
        const QString text = QString(*shown).replace(',', '.');
        bool number = false;
        const double v = text.toDouble(&number);
        ASSERT_TRUE(number);
        // Every place shown is right (the display format may show fewer than computed), and
        // the value is the fixed point to the digits its bound keeps.
        const qsizetype point = text.indexOf('.');
        const double lastPlace = point < 0 ? 1.0 : std::pow(10.0, -(text.size() - point - 1));
        EXPECT_LE(std::fabs(v - r.value), 0.5 * lastPlace * (1 + 1e-9));
        EXPECT_TRUE(oneOfItsRoundings(value));
    }
    EXPECT_EQ(rows, 15 + 4);
}

TEST_F(RunningVariableTest, IntegralsAndTheirRemark)
{
    keystate::ManualClock clock(1000);
    keystate::setClock(&clock);
    const struct {
        const char* formula;
        double value, tolerance;
    } cases[] = {
        {"int(0;x;0;1)", 0, 0},      {"int(x;x;1;0)", -0.5, 1e-12},
        {"int(x;;0;1)", 0.5, 1e-12},      {"int(1/x;x;1;2)", 0.6931471805599453, 1e-7},
        {"int(x^2;x;0;3)", 9, 1e-9}, {"SUM(int(x*k;x;0;1);k;1;2)", 1.5, 1e-12},
    };
    for (const auto& c : cases) {
        progress.calls.clear();
        EXPECT_NEAR(eval(c.formula), c.value, c.tolerance) << c.formula;
        EXPECT_EQ(state.evalErrorText, QString()) << c.formula;
        EXPECT_EQ(state.busyLevel, 0) << c.formula;
    }
    // Nested in the sum, the integrations show no remark.
    EXPECT_FALSE(progress.calls.join(' ').contains("Adaptive Integration"));
    progress.calls.clear();
    eval("int(0;x;0;1)");
    EXPECT_EQ(progress.calls.last(), "> Adaptive Integration: 51 iterations; rel. accurancy: 8 "
                                     "digits; calc. time:   0.0 sec|0|1");
    // In the status bar the cancel hint goes with the work; the remark stays.
    QStringList panel;
    ProgressText statusBar([&panel](const QString& text) { panel.append(text); });
    state.progress = &statusBar;
    eval("int(0;x;0;1)");
    state.progress = &progress;
    ASSERT_FALSE(panel.isEmpty());
    EXPECT_EQ(panel.first(),
              "Evaluate integral (method: adaptive integration) - press ESC to cancel");
    EXPECT_EQ(panel.last(), "> Adaptive Integration: 51 iterations; rel. accurancy: 8 digits; "
                            "calc. time:   0.0 sec");
    keystate::setClock(nullptr);

    eval("int(1/(x-0,5);x;0;1)"); // a midpoint hits the pole
    EXPECT_FALSE(state.evalErrorText.isEmpty());
    EXPECT_EQ(state.busyLevel, 0);

    keystate::ScriptedEscapePoller poller;
    keystate::setEscapePoller(&poller);
    poller.pressAt(30);
    eval("int(sin(x);x;0;1000)");
    EXPECT_EQ(state.evalErrorText, "Evaluation canceled");
}

// Every sample of a staircase of fixed points iterates anew: the integration counts those
// iterations as its own work and ends with the digits that hold long before the clock says so,
// however slow the machine.
TEST_F(RunningVariableTest, AnIntegralCountsTheIterationsOfItsSamplesAsWork)
{
    keystate::ManualClock clock(1000); // the time bound never comes
    keystate::setClock(&clock);
    const quint64 before = state.termEvaluations;
    state.resultComment.clear();
    eval("int(fixP(0.8*t+x;t;0;6;1000;0);x;0.63;0.73)");
    keystate::setClock(nullptr);
    EXPECT_EQ(state.evalErrorText, QString());
    EXPECT_TRUE(shownPart(state.resultComment, 3618, QStringList{QString(), "\x02"}, 1))
        << state.resultComment.toStdString();
    EXPECT_LT(state.termEvaluations - before, quint64(6'000'000));
}

// A fixP without a fixed point leaves a sample of a derivative or an integral without a value,
// as the end of a domain does: where no sample needs one, the line fails with the message.
TEST_F(RunningVariableTest, AFixedPointNotFoundIsASampleWithoutAValue)
{
    const QString none = ComBas::resText(3538);
    for (const char* formula : {"int(fixP(cos(t)+x;t;1;12;1000;0);x;0.66;1.13)",
                                "diff(fixP(cos(t)+x;t;1;10;1000;0);x;1.3)",
                                "SUM(fixP(cos(t)+k/10;t;1;10;1000;0);k;10;13)"}) {
        eval(formula);
        EXPECT_EQ(state.evalErrorText, none) << formula;
    }
}

} // namespace

namespace {

// The line's integral is rounded to the digits its error estimate leaves, with the comment that
// says how many; the same integral inside the term of a loop is a sample and keeps all its
// digits, whatever the format shows.
TEST_F(RunningVariableTest, AnIntegralIsRoundedOnlyAsTheResultOfTheLine)
{
    const double exact = 42.875 / 3.0; // the integral of t^2 from 0 to 3.5
    const QString kept = ComBas::numberDisplay().numberFormat;
    const auto restore = qScopeGuard([&] { ComBas::numberDisplay().numberFormat = kept; });
    ComBas::numberDisplay().numberFormat = QStringLiteral("0.##############E+###");
    state.resultComment.clear();
    const double line = eval("int(t^2;t;0;3.5)");
    ASSERT_EQ(state.evalErrorText, QString());
    const std::optional<QString> digits =
        shownPart(state.resultComment, 3618, QStringList{QString(), "\x02"}, 1);
    ASSERT_TRUE(digits) << state.resultComment.toStdString();
    const int n = digits->toInt();
    ASSERT_GE(n, 10);
    ASSERT_LT(n, 16);
    EXPECT_EQ(line, QString::number(exact, 'g', n).toDouble());
    for (const char* formula : {"SUM(int(t^2;t;0;k/2);k;7;7)", "PROD(int(t^2;t;0;k);k;3.5;3.5)"}) {
        state.resultComment.clear();
        EXPECT_NEAR(eval(formula), exact, 4 * std::numeric_limits<double>::epsilon() * exact)
            << formula;
        EXPECT_EQ(state.evalErrorText, QString());
    }
}

} // namespace
