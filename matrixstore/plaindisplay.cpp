#include "matrixstore/plaindisplay.h"

#include "platform/core/decimaldigits.h"

#include <QRegularExpression>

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
    rt::detail::DecimalDigits d = rt::detail::toDecimalDigits(x);
    rt::detail::roundDigits(d, fractionPlaces_, rt::detail::Tie::AwayFromZero);
    char out[512];
    size_t n = 0;
    if (d.negative && !d.isZero())
        out[n++] = '-';
    const std::string whole = d.wholeDigits();
    for (int k = int(whole.size()); k < wholeMinDigits_ && n < 200; ++k)
        out[n++] = '0';
    for (size_t k = 0; k < whole.size() && n < 400; ++k)
        out[n++] = whole[k];
    QString result = QString::fromLatin1(out, qsizetype(n));
    int last = 0; // the places written: up to the last digit other than 0, at least the zeros
    char fraction[128];
    const int places = std::min(fractionPlaces_, 127);
    for (int i = 0; i < places; ++i) {
        fraction[i] = d.digitAfterPoint(i);
        if (fraction[i] != '0' || i < fractionMinDigits_)
            last = i + 1;
    }
    if (last > 0) {
        result += decimal;
        result += QLatin1String(fraction, last);
    }
    return result;
}

bool PlainDisplayPattern::fits(double x) const
{
    // The decimal exponent as the display finds it: x to 13 significant digits.
    rt::detail::DecimalDigits d = rt::detail::toDecimalDigits(x);
    int exponent = 0;
    if (!d.isZero()) {
        exponent = d.pointPos - 1;
        d.pointPos = 1;
        rt::detail::roundDigits(d, 12, rt::detail::Tie::AwayFromZero);
        if (d.pointPos > 1)
            ++exponent;
    }
    const int lower = 2 - fractionPlaces_;
    return (lower < exponent && exponent <= 0) || (-2 <= exponent && exponent <= 6);
}
