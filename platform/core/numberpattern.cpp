#include "platform/core/decimaldigits.h"
#include "platform/core/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace rt {

namespace {

struct NumberPattern {
    QString prefix;            // characters before the number
    QString suffix;            // characters after it (and any between its placeholders)
    int wholePlaces = 0;       // "0" and "#" before the decimal mark
    int wholeMinDigits = 0;    // the places from the first "0" on
    bool hasPoint = false;
    int fractionPlaces = 0;
    int fractionMinDigits = 0; // the places up to the last "0"
    bool hasExponent = false;
    QChar exponentLetter;
    bool exponentPlus = false; // "E+" writes the sign always, "E-" only when negative
    int exponentMinDigits = 1;
};

NumberPattern parsePattern(QStringView p)
{
    NumberPattern pat;
    enum class Part { Whole, Fraction, After } part = Part::Whole;
    bool started = false;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        const bool placeholder = c == u'0' || c == u'#';
        if (placeholder && part == Part::Whole) {
            ++pat.wholePlaces;
            if (c == u'0' || pat.wholeMinDigits > 0)
                ++pat.wholeMinDigits;
            started = true;
        } else if (placeholder && part == Part::Fraction) {
            ++pat.fractionPlaces;
            if (c == u'0')
                pat.fractionMinDigits = pat.fractionPlaces;
        } else if (c == u'.' && part == Part::Whole) {
            pat.hasPoint = true;
            part = Part::Fraction;
            started = true;
        } else if ((c == u'E' || c == u'e') && part != Part::After && i + 1 < p.size()
                   && (p[i + 1] == u'+' || p[i + 1] == u'-')) {
            pat.hasExponent = true;
            pat.exponentLetter = c;
            pat.exponentPlus = p[i + 1] == u'+';
            int zeros = 0;
            for (i += 2; i < p.size() && (p[i] == u'0' || p[i] == u'#'); ++i)
                zeros += p[i] == u'0';
            --i;
            pat.exponentMinDigits = std::max(1, zeros);
            part = Part::After;
            started = true;
        } else if (c != u',') { // digit grouping is not supported; "," is ignored
            (started ? pat.suffix : pat.prefix).append(c);
        }
    }
    return pat;
}

QString padded(const std::string& digits, int minDigits)
{
    QString s = QString::fromLatin1(digits.data(), qsizetype(digits.size()));
    if (s.size() < minDigits)
        s.prepend(QString(minDigits - s.size(), u'0'));
    return s;
}

} // namespace

QString format(double x, QStringView pattern, QChar decimalSep)
{
    if (!std::isfinite(x))
        return QString::fromLatin1(detail::nonFiniteText(x));
    if (pattern.isEmpty())
        return cstr(x, decimalSep);
    const NumberPattern pat = parsePattern(pattern);
    // The digits are rounded once, from x itself, to the places the pattern writes.
    detail::DecimalDigits d;
    int exponent = 0;
    if (pat.hasExponent) {
        // Scaled so that the mantissa has as many whole digits as the pattern has places (a
        // 9.99 rounded up to 10.0 raises the exponent).
        d = detail::toShownDigits(x, long(pat.wholePlaces) + pat.fractionPlaces);
        if (!d.isZero()) {
            exponent = d.pointPos - pat.wholePlaces;
            d.pointPos = pat.wholePlaces;
        }
    } else {
        d = detail::toShownPlaces(x, pat.fractionPlaces);
    }

    QString out;
    if (d.negative && !d.isZero())
        out += u'-';
    out += pat.prefix;
    out += padded(d.wholeDigits(), pat.wholeMinDigits);
    if (pat.hasPoint) {
        std::string fraction;
        for (int i = 0; i < pat.fractionPlaces; ++i)
            fraction += d.digitAfterPoint(i);
        while (int(fraction.size()) > pat.fractionMinDigits && fraction.back() == '0')
            fraction.pop_back();
        out += decimalSep;
        out += QString::fromLatin1(fraction.data(), qsizetype(fraction.size()));
    }
    if (pat.hasExponent) {
        out += pat.exponentLetter;
        if (exponent < 0)
            out += u'-';
        else if (pat.exponentPlus)
            out += u'+';
        out += padded(std::to_string(std::abs(exponent)), pat.exponentMinDigits);
    }
    out += pat.suffix;
    return out;
}

} // namespace rt
