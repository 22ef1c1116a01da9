#include "functions/computation.h"
#include "functions/tests/functionsfixture.h"
#include "functions/tests/writtenplace.h"

#include "services/numberformat.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// Derivatives beside mpmath at 50 digits (tests/data/mpmath/rules.inc) of terms whose values
// cancel: the slope of a term at its own zero, x = 0 beside an absorbed 1, flat centres, a
// derivative of a derivative, and 1 x 1 matrices in the term and as the point.
struct RuleReference {
    const char* formula;
    double value;
};

const RuleReference kRules[] = {
#include "tests/data/mpmath/rules.inc"
};

class DerivativeRulesTest : public FunctionsTest {
protected:
    // The matrix operators: a 1 x 1 matrix in a term is its element.
    DerivativeRulesTest() { installComputation(state, &library); }

    // Every digit shown is right, or the comment says how many are, and they are most of the
    // double's; a bare 0 is the value 0.
    void expectRight(const QString& formula, double reference) {
        static const QRegularExpression about(
            QStringLiteral("About (\\d+) digits of the .* reliable"));
        const QString format = ComBas::numberDisplay().numberFormat;
        state.resultComment.clear();
        const double v = eval(formula);
        const QString comment = state.resultComment;
        const QString text = ComBas::formatNumber(v, format);
        SCOPED_TRACE(formula.toStdString() + " at " + format.toStdString() + " gives " +
                     text.toStdString() + " " + state.evalErrorText.toStdString() +
                     comment.toStdString());
        ASSERT_EQ(state.evalErrorText, QString());
        const double shown = text.toDouble();
        if (reference == 0.0) {
            EXPECT_EQ(shown, 0.0);
            return;
        }
        ASSERT_NE(shown, 0.0);
        double unit = lastWrittenPlace(text);
        if (const QRegularExpressionMatch m = about.match(comment); m.hasMatch()) {
            const int n = m.captured(1).toInt();
            EXPECT_GE(n, 8);
            unit = std::max(unit, std::pow(10.0, std::floor(std::log10(std::fabs(shown))) - n + 1));
            EXPECT_LE(std::fabs(shown - reference), unit);
        } else {
            EXPECT_EQ(comment, QString());
            EXPECT_LE(std::fabs(shown - reference),
                      0.5 * unit + 4 * std::numeric_limits<double>::epsilon() * std::fabs(reference));
        }
    }
};

// Each row at the installed format and at 15 significant digits, in radians.
TEST_F(DerivativeRulesTest, DerivativesOfCancellingTermsKeepEveryDigit) {
    ComBas::numberDisplay().autoExponent = true;
    for (const QString& format :
         {QStringLiteral("0.########"), QStringLiteral("0.##############E+###")}) {
        ComBas::numberDisplay().numberFormat = format;
        for (const RuleReference& r : kRules)
            expectRight(QString::fromLatin1(r.formula), r.value);
    }
}

} // namespace
