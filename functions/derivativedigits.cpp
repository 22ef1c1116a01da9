#include "functions/derivativeparts.h"

#include "services/numberformat.h"

namespace modMathNumerical::derivative {

namespace {

// The value rounded at the decimal place of margin times its error, and how many significant
// digits that leaves; a value within its error of 0 is 0. A margin of 2 keeps the rounding and
// the error together within a unit of the last digit kept (as "about n digits" says); 20 keeps
// them within about half a unit, so that every digit shown is the right one.
double keepRightDigits(double v, double error, double margin, int& digits) {
    digits = 0;
    if (!(error > 0.0) || v == 0.0) return v;
    const double place = std::ceil(std::log10(margin * error));
    const double unit = std::pow(10.0, place);
    const double rounded = std::nearbyint(v / unit) * unit;
    if (rounded == 0.0 || !std::isfinite(rounded)) return 0.0;
    digits = int(std::floor(std::log10(std::fabs(rounded))) - place) + 1;
    // The digits come from decimal text, so that no binary tail follows them.
    return QString::number(rounded, 'g', std::clamp(digits, 1, 17)).toDouble();
}

// A part kept to the digits its error leaves right, with a digit or two more where the display
// writes fewer: rounded at the kept digit and again at the display's, a 5 kept would move the
// digit shown away from the one v itself shows.
double keptForDisplay(double v, double error, int& digits) {
    const QString& format = ComBas::numberDisplay().numberFormat;
    const QString shown = ComBas::formatNumber(v, format);
    double kept = keepRightDigits(v, error, 20.0, digits);
    for (double margin = 2.0; digits > 0 && margin > 0.01; margin /= 10.0) {
        if (ComBas::significantPlaces(kept, format) >= digits ||
            ComBas::formatNumber(kept, format) == shown)
            break;
        kept = keepRightDigits(v, error, margin, digits);
    }
    return kept;
}

} // namespace

// A part of the derivative as the display is to show it. Where both ends of twice its error
// round alike at every digit the format writes for it, those digits are right: the value keeps
// what its error leaves right beyond them. Else it keeps fewer digits than the format writes,
// right to about a unit of the last, so that the display writes them as they are (never
// rounding kept digits again); they are said, as trailing zeros that the display drops would
// look exact. No digit: 0.
ShownPart shownPart(double v, double error, bool said) {
    if (v == 0.0) return {};
    if (!(error > 0.0)) return {v, 17, false};
    const QString& format = ComBas::numberDisplay().numberFormat;
    // (A format that writes no digit of it, 0 for a tiny value, leaves the error alone to tell.)
    int written = ComBas::significantPlaces(v, format);
    if (written < 1 || written > 17) written = 17;
    // (The digits come from decimal text, so that no binary tail follows them.)
    const auto rounded = [](double a, int digits) {
        return QString::number(a, 'g', digits).toDouble();
    };
    if (rounded(v - 2.0 * error, written) == rounded(v + 2.0 * error, written)) {
        int digits = 0;
        if (said) {
            // The digits said, where the display's rounding of them shows what v shows.
            const double kept = keepRightDigits(v, error, 2.0, digits);
            if (digits >= written &&
                ComBas::formatNumber(kept, format) == ComBas::formatNumber(v, format))
                return {kept, digits, true};
        }
        const double kept = keptForDisplay(v, error, digits);
        if (digits < written) return {rounded(v, written), written, said};
        return {kept, digits, said};
    }
    int digits = 0;
    // The digits counted from where the error leaves v, and shown there: rounded at the kept
    // place, -0.0911 within 0.05 is -0.1 (its digit at the tenths), never -0.09.
    double kept = keepRightDigits(v, error, 2.0, digits);
    if (digits > written - 1) {
        digits = written - 1;
        kept = rounded(v, digits);
    }
    if (digits < 1) return {};
    return {kept, digits, true};
}

// A bound to two significant digits, rounded up.
double roundedUp(double bound) {
    if (!(bound > 0.0) || !std::isfinite(bound)) return bound;
    const double unit = std::pow(10.0, std::floor(std::log10(bound)) - 1.0);
    const double up = std::ceil(bound / unit * (1.0 - 1e-15)) * unit;
    return QString::number(up, 'g', 2).toDouble() < bound
               ? QString::number(up + unit, 'g', 2).toDouble()
               : QString::number(up, 'g', 2).toDouble();
}

} // namespace modMathNumerical::derivative
