#include "functions/tests/functionsfixture.h"

#include "services/numberformat.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Formulas beside mpmath at 50 digits (tests/data/mpmath/shown.inc); INFINITY: the value lies
// beyond the range, and a message is the answer. refusal: next to a jump, the message that the
// difference quotients do not settle may stand for the value.
struct ShownReference {
    const char* formula;
    double value;
    bool refusal = false;
};

const ShownReference kReferences[] = {
#include "tests/data/mpmath/shown.inc"
};

// The number the result line shows, and the power of ten of its last digit.
struct ShownNumber {
    double value = 0.0;
    double unit = 1.0;
};

ShownNumber shownNumber(double v)
{
    const QString text = ComBas::formatNumber(v, ComBas::numberDisplay().numberFormat);
    const QString mantissa = text.section(QLatin1Char('E'), 0, 0);
    const int exponent = text.contains(QLatin1Char('E'))
                             ? text.section(QLatin1Char('E'), 1).toInt()
                             : 0;
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    const int decimals = point < 0 ? 0 : int(mantissa.size() - point - 1);
    return {text.toDouble(), std::pow(10.0, exponent - decimals)};
}

// Every digit the line shows is right, at the installed format and at the longest one a user
// can set (15 significant digits), and without a comment so is every zero that the format drops;
// a comment that says how many digits are reliable lets only those count, one that says none
// are lets every value within its bound pass; an underflow comment needs a value that is not 0.
TEST_F(FunctionsTest, EveryShownDigitIsRightOrItsCommentSaysHowManyAre)
{
    const QRegularExpression about(QStringLiteral("About (\\d+) digits of the .* reliable"));
    const QRegularExpression none(QStringLiteral("No digit of the .* is reliable"));
    const QRegularExpression within(QStringLiteral("0 to within about (\\S+)"));
    const QString noDerivative = ComBas::resText(3427).section("%1", 0, 0);
    ComBas::numberDisplay().autoExponent = true; // as installed
    const QString formats[] = {QStringLiteral("0.########"),
                               QStringLiteral("0.##############E+###")};
    for (const QString& format : formats) {
        for (const ShownReference& r : kReferences) {
            ComBas::numberDisplay().numberFormat = format;
            state.resultComment.clear();
            const double v = eval(r.formula);
            const QString comment = state.resultComment;
            SCOPED_TRACE(std::string(r.formula) + " gives " +
                         ComBas::formatNumber(v, format).toStdString() + " " +
                         state.evalErrorText.toStdString() + comment.toStdString());
            if (std::isinf(r.value)) {
                EXPECT_FALSE(state.evalErrorText.isEmpty());
                continue;
            }
            if (r.refusal && state.evalErrorText.startsWith(noDerivative)) continue;
            ASSERT_EQ(state.evalErrorText, QString());
            EXPECT_FALSE(comment.contains(QStringLiteral("Underflow")) && r.value == 0.0);
            if (none.match(comment).hasMatch()) {
                // "0 to within about E": E covers the value.
                const QRegularExpressionMatch m = within.match(comment);
                if (m.hasMatch()) {
                    EXPECT_LE(std::fabs(r.value), m.captured(1).toDouble());
                }
                continue;
            }
            const ShownNumber shown = shownNumber(v);
            const double error = std::fabs(shown.value - r.value);
            if (shown.value == 0.0) {
                EXPECT_LT(std::fabs(r.value), std::numeric_limits<double>::denorm_min());
            } else if (const QRegularExpressionMatch m = about.match(comment); m.hasMatch()) {
                const int n = m.captured(1).toInt();
                const double place =
                    std::pow(10.0, std::floor(std::log10(std::fabs(shown.value))) - n + 1);
                EXPECT_LE(error, std::max(place, shown.unit));
            } else {
                // Without a comment every place the format writes counts, also the zeros that
                // it drops: a value kept to fewer digits must not look exact.
                // (The display writes at most 15 significant digits; a pattern's fixed places
                // beyond them are zeros that say nothing.)
                const int places = std::min(ComBas::significantPlaces(v, format), 15);
                const double written = std::min(
                    shown.unit,
                    std::pow(10.0, std::floor(std::log10(std::fabs(shown.value))) - places + 1));
                EXPECT_LE(error, 0.5 * written + 4 * std::numeric_limits<double>::epsilon() *
                                                     std::fabs(r.value));
            }
        }
    }
}

} // namespace

namespace {

// A part of a complex integral that is only noise beside one that holds digits is 0; the
// integral says nothing of its digits then.
TEST_F(FunctionsTest, NoiseBesideAReliablePartOfAnIntegralIsZero)
{
    state.resultComment.clear();
    double im = 0.0;
    EXPECT_EQ(eval("int(exp(i*t);t;0;pi)", &im), 0.0);
    EXPECT_NEAR(im, 2.0, 1e-8);
    EXPECT_EQ(state.resultComment, QString());
    // Both parts noise: the comment says that no digit holds.
    eval("int(sin(x)+i*sin(x);x;-1;1)", &im);
    EXPECT_TRUE(state.resultComment.startsWith(ComBas::resText(3619).section('(', 0, 0)));
}

} // namespace
