/*
 * Writes numbers under a simple pattern of 0 and # straight from their decimal digits. The pattern
 * is parsed once into three digit counts, and both text forms then go through appendText. The
 * writing never consults fits, so a caller that may need the exponent form has to ask it first.
 */
#include "matrixstore/plaindisplay.h"

#include "platform/core/decimaldigits.h"

#include <QRegularExpression>

#include <algorithm>

std::optional<PlainDisplayPattern> PlainDisplayPattern::of(const QString& format)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[0#]*(\.[0#]*)?$)"));
    if (format.size() > 100 || (!format.contains(u'0') && !format.contains(u'#')))
        return std::nullopt;
    if (!plain.match(format).hasMatch())
        return std::nullopt;
    PlainDisplayPattern p;
    const qsizetype point = format.indexOf(u'.');
    const QString whole = point < 0 ? format : format.left(point);
    const qsizetype firstZero = whole.indexOf(u'0');
    // A # after the first 0 counts as a required digit too: "#0#" gives 2, so 5 shows as 05.
    p.wholeMinDigits_ = firstZero < 0 ? 0 : int(whole.size() - firstZero);
    if (point >= 0) {
        const QString fraction = format.mid(point + 1);
        p.fractionPlaces_ = int(fraction.size());
        p.fractionMinDigits_ = int(fraction.lastIndexOf(u'0') + 1);
    }
    return p;
}

QString PlainDisplayPattern::text(double x, QChar decimal) const
{
    QString result;
    appendText(result, x, decimal);
    return result;
}

bool PlainDisplayPattern::appendText(QString& out, double x, QChar decimal) const
{
    const rt::detail::DecimalDigits d = rt::detail::toShownPlaces(x, fractionPlaces_);
    // Sign, whole digits (with the pattern's leading zeros) and fraction, made in one buffer.
    char cell[600];
    int n = 0;
    if (d.negative && !d.isZero())
        cell[n++] = '-';
    const int whole = std::max(d.pointPos, 0);
    for (int k = whole; k < wholeMinDigits_ && n < 200; ++k)
        cell[n++] = '0';
    // Places past the stored digits are zeros: digits 12 with the point after four places give
    // 1200. The caps of 200, 400 and 127 keep the writes within the 600 characters of cell.
    for (int k = 0; k < whole && n < 400; ++k)
        cell[n++] = k < int(d.digits.size()) ? d.digits[size_t(k)] : '0';
    const int places = std::min(fractionPlaces_, 127);
    int last = 0; // the places written: up to the last digit other than 0, at least the zeros
    for (int i = 0; i < places; ++i) {
        const char digit = d.digitAfterPoint(i);
        // cell[n] stays unused, because the decimal mark is a QChar and is appended on its own.
        cell[n + 1 + i] = digit;
        if (digit != '0' || i < fractionMinDigits_)
            last = i + 1;
    }
    if (n == 0 && last == 0)
        return false;
    out.append(QLatin1String(cell, n));
    if (last > 0) {
        out.append(decimal);
        out.append(QLatin1String(cell + n + 1, last));
    }
    return true;
}

bool PlainDisplayPattern::fits(double x) const
{
    // The decimal exponent as the display finds it: x to 13 significant digits.
    const rt::detail::DecimalDigits d = rt::detail::toShownDigits(x, 13);
    const int exponent = d.isZero() ? 0 : d.pointPos - 1;
    // With 8 places the bound is -6, so 0.00001 (exponent -5) fits and 0.000001 does not.
    const int lower = 2 - fractionPlaces_;
    return (lower < exponent && exponent <= 0) || (-2 <= exponent && exponent <= 6);
}
