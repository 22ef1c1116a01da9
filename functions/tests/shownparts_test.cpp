#include "functions/tests/functionsfixture.h"
#include "functions/tests/writtenplace.h"

#include "services/numberformat.h"

#include <cmath>
#include <limits>

namespace {

// Both parts of a value beside mpmath at 50 digits (tests/data/mpmath/shownparts.inc);
// INFINITY: the part lies beyond the range and stands at the overflow value with its sign.
struct PartsReference {
    const char* formula;
    double re;
    double im;
};

const PartsReference kReferences[] = {
#include "tests/data/mpmath/shownparts.inc"
};

constexpr double kOverflowValue = 1e250;

// The error a part may have at a format: half a unit of the last place written (also of the
// zeros the format drops, up to the 15 digits the display holds), the rounding of the double,
// and half the least subnormal, below which a double holds no digit.
double allowedError(double shown, double reference, const QString& format) {
    const QString text = ComBas::formatNumber(shown, format);
    double unit = lastWrittenPlace(text);
    if (shown != 0.0) {
        const int places = std::min(ComBas::significantPlaces(shown, format), 15);
        unit =
            std::min(unit, std::pow(10.0, std::floor(std::log10(std::fabs(shown))) - places + 1));
    }
    return 0.5 * unit + 4 * std::numeric_limits<double>::epsilon() * std::fabs(reference) +
           std::numeric_limits<double>::denorm_min() / 2;
}

// Every shown digit of both parts is right at the installed format and at the longest a user
// can set; a part beyond the range saturates with its own sign while the other keeps its
// digits, and the result says that it overflowed.
TEST_F(FunctionsTest, EveryShownDigitOfBothPartsIsRight) {
    ComBas::numberDisplay().autoExponent = true; // as installed
    const QString formats[] = {QStringLiteral("0.########"),
                               QStringLiteral("0.##############E+###")};
    for (const QString& format : formats) {
        ComBas::numberDisplay().numberFormat = format;
        for (const PartsReference& r : kReferences) {
            double im = 0.0;
            const double re = eval(r.formula, &im);
            SCOPED_TRACE(std::string(r.formula) + " gives " +
                         ComBas::formatNumber(re, format).toStdString() + " + i " +
                         ComBas::formatNumber(im, format).toStdString() + " " +
                         state.evalErrorText.toStdString());
            if (!state.evalErrorText.isEmpty()) {
                ADD_FAILURE() << "refused";
                continue;
            }
            EXPECT_EQ(state.overflowReached, std::isinf(r.re) || std::isinf(r.im));
            const std::pair<double, double> parts[] = {{re, r.re}, {im, r.im}};
            for (const auto& [shown, reference] : parts) {
                if (std::isinf(reference))
                    EXPECT_EQ(shown, std::copysign(kOverflowValue, reference));
                else
                    EXPECT_LE(std::fabs(shown - reference), allowedError(shown, reference, format))
                        << shown << " beside " << reference;
            }
        }
    }
}

} // namespace
