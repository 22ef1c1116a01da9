#include "functions/tests/functionsfixture.h"
#include "functions/tests/writtenplace.h"

#include "services/numberformat.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// Derivatives beside mpmath at 50 digits (tests/data/mpmath/slopes.inc): step parts and fixed
// points, symmetric values beside x, turning points, saturations and samples that reach the
// overflow value.
struct SlopeReference {
    const char* formula;
    double value;
};

const SlopeReference kSlopes[] = {
#include "tests/data/mpmath/slopes.inc"
};

// The term and the position of "diff(term;x;position)", split at its own separators.
struct DiffCall {
    QString term, variable, position;
};

DiffCall split(const QString& formula) {
    const QString inside = formula.mid(5, formula.size() - 6);
    QStringList parts;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < inside.size(); ++i) {
        if (inside[i] == u'(') ++depth;
        if (inside[i] == u')') --depth;
        if (inside[i] == u';' && depth == 0) {
            parts << inside.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    parts << inside.mid(start).trimmed();
    return {parts.value(0), parts.value(1), parts.value(2)};
}

// The term with blanks after its separators and around its products and quotients.
QString spaced(QString term) {
    term.replace(QLatin1String(";"), QLatin1String("; "));
    term.replace(QLatin1String("*"), QLatin1String(" * "));
    term.replace(QLatin1String("/"), QLatin1String(" / "));
    return term;
}

class SlopesTest : public FunctionsTest {
protected:
    // Every digit shown is right, or the comment says how many are; "0 to within about E" has
    // E cover the value; a bare 0 is the value 0.
    void expectShownRight(const QString& formula, double reference) {
        static const QRegularExpression about(
            QStringLiteral("About (\\d+) digits of the .* reliable"));
        static const QRegularExpression within(QStringLiteral("0 to within about (\\S+)"));
        const QString format = ComBas::numberDisplay().numberFormat;
        state.resultComment.clear();
        const double v = eval(formula);
        const QString comment = state.resultComment;
        const QString text = ComBas::formatNumber(v, format);
        SCOPED_TRACE(formula.toStdString() + " gives " + text.toStdString() + " " +
                     state.evalErrorText.toStdString() + comment.toStdString());
        ASSERT_EQ(state.evalErrorText, QString());
        EXPECT_FALSE(comment.contains(QStringLiteral("Overflow")));
        if (const QRegularExpressionMatch m = within.match(comment); m.hasMatch()) {
            EXPECT_LE(std::fabs(reference), m.captured(1).toDouble());
            return;
        }
        const double shown = text.toDouble();
        if (shown == 0.0) {
            EXPECT_LT(std::fabs(reference), std::numeric_limits<double>::denorm_min());
            return;
        }
        double unit = lastWrittenPlace(text);
        if (const QRegularExpressionMatch m = about.match(comment); m.hasMatch()) {
            const int n = m.captured(1).toInt();
            unit = std::max(unit, std::pow(10.0, std::floor(std::log10(std::fabs(shown))) - n + 1));
            EXPECT_LE(std::fabs(shown - reference), unit);
        } else {
            EXPECT_LE(std::fabs(shown - reference),
                      0.5 * unit +
                          4 * std::numeric_limits<double>::epsilon() * std::fabs(reference));
        }
    }
};

// Each row at the installed format and at 15 significant digits.
TEST_F(SlopesTest, EveryShownDigitOfADerivativeIsRightOrSaid) {
    ComBas::numberDisplay().autoExponent = true;
    for (const QString& format :
         {QStringLiteral("0.########"), QStringLiteral("0.##############E+###")}) {
        ComBas::numberDisplay().numberFormat = format;
        for (const SlopeReference& r : kSlopes)
            expectShownRight(QString::fromLatin1(r.formula), r.value);
    }
}

// What the user typed is what is computed: blanks, a factor, and brackets around the term and
// the position give the one value.
TEST_F(SlopesTest, EverySpellingOfADerivativeGivesOneValue) {
    ComBas::numberDisplay().autoExponent = true;
    ComBas::numberDisplay().numberFormat = QStringLiteral("0.##############E+###");
    for (const SlopeReference& r : kSlopes) {
        const DiffCall d = split(QString::fromLatin1(r.formula));
        const QString tail = QStringLiteral(";%1;%2)").arg(d.variable, d.position);
        expectShownRight(
            QStringLiteral("diff( %1 ; %2 ; %3 )").arg(spaced(d.term), d.variable, d.position),
            r.value);
        expectShownRight(QStringLiteral("diff(2*(%1)").arg(d.term) + tail, 2.0 * r.value);
        expectShownRight(QStringLiteral("diff(((%1));%2;(%3))").arg(d.term, d.variable, d.position),
                         r.value);
    }
}

} // namespace
