/*
 * Writes numbers for display, choosing by size whether a pattern is used with or without an
 * exponent. formatNumber settles the pattern, rt::format fills it in with the system's decimal
 * mark, and tidy swaps in the display mark and strips what the pattern left over. The settings in
 * numberDisplay are shared, and formatNumber refreshes the two marks there before tidy reads them.
 */
#include "services/numberformat.h"

#include "platform/core/runtime.h"

#include <cmath>

namespace ComBas {

namespace {

struct SystemDecimal {
    QChar decimal = u'.';
    QChar other = u',';
};

SystemDecimal& systemDecimal()
{
    static SystemDecimal sys;
    return sys;
}

// The probe pattern that finds the decimal exponent of a number, and the exponent suffix.
const QString kExponentProbe = QStringLiteral("0.############E+###");
const QString kExponentSuffix = QStringLiteral("E+###");

// Fixed and optional decimal places of a mantissa pattern ("0.00##": 2 and 2).
void countDecimals(QStringView mantissa, int& fixed, int& optional)
{
    fixed = optional = 0;
    const qsizetype p = mantissa.indexOf(u'.');
    if (p < 0)
        return;
    const int after = int(mantissa.size() - p - 1);
    // Searched from the decimal mark on, so a "#" in front of it, as in "#0.00", is not taken for
    // an optional place.
    const qsizetype h = mantissa.indexOf(u'#', p);
    fixed = h < 0 ? after : int(h - p - 1);
    optional = after - fixed;
}

// The decimal exponent of x; 0 when none can be read.
int decimalExponent(double x)
{
    const QString probe = rt::format(x, kExponentProbe, u'.').trimmed();
    const qsizetype e = probe.indexOf(u'E', 0, Qt::CaseInsensitive);
    if (e < 0)
        return 0;
    bool ok = false;
    const int exponent = probe.mid(e + 1).toInt(&ok);
    return ok ? exponent : 0;
}

// Removes the optional zeros before the exponent, the bare decimal mark and an exponent of +0;
// writes the exponent as a power of ten on request.
QString tidy(QString t, const QString& fmtUsed, bool tenPower)
{
    const NumberDisplay& nd = numberDisplay();
    const QChar dec = nd.displayDecimal;
    t.replace(nd.otherDecimal, dec);
    if (!t.contains(u'E', Qt::CaseInsensitive)) {
        // No exponent: only a bare decimal mark goes, and the blanks at the end.
        const QChar bareMark[] = {dec, u' '};
        // The added blank lets mark plus blank match at the end of the text too: "5." becomes "5.
        // " and then "5".
        t += u' ';
        for (qsizetype i = 0; (i = t.indexOf(QStringView(bareMark, 2), i)) >= 0;)
            t.remove(i, 2);
        while (t.endsWith(u' '))
            t.chop(1);
        return t;
    }
    while (t.contains(dec) && t.contains(u"0E", Qt::CaseInsensitive)) {
        // k is the distance from the decimal mark to the last mantissa zero, and the same place in
        // the pattern tells whether that zero was optional. "1.50E+3" under "0.0#E+###" gives k =
        // 2, finds "#" and becomes "1.5E+3"; "1.0E+3" finds "0" and stays.
        const qsizetype k = t.indexOf(u"0E", 0, Qt::CaseInsensitive) - t.indexOf(dec);
        qsizetype mark = fmtUsed.indexOf(u'.');
        const qsizetype comma = fmtUsed.indexOf(u',');
        if (mark < 0 || (comma >= 0 && comma < mark))
            mark = comma;
        if (mark < 0 || mark + k < 0 || mark + k >= fmtUsed.size() || fmtUsed[mark + k] != u'#')
            break;
        t.replace(QStringLiteral("0E"), QStringLiteral("E"), Qt::CaseInsensitive);
    }
    t.replace(QString(dec) + u'E', QStringLiteral("E"), Qt::CaseInsensitive);
    // The blank marks the end, so "2.5E+0" loses its exponent while "2.5E+01" keeps it. The
    // removal takes the blank along, hence the second one below.
    t += u' ';
    t.remove(QStringLiteral("E+0 "), Qt::CaseInsensitive);
    t += u' ';
    t.remove(QString(dec) + u' ');
    while (t.endsWith(u' '))
        t.chop(1);
    if (tenPower) {
        t.replace(QStringLiteral("E-"), QStringLiteral("·10^-"), Qt::CaseInsensitive);
        t.replace(QStringLiteral("E+"), QStringLiteral("·10^"), Qt::CaseInsensitive);
    }
    return t;
}

} // namespace

NumberDisplay& numberDisplay()
{
    static NumberDisplay display;
    return display;
}

// Works from decimalMode and not from displayDecimal, which formatNumber refreshes, so the result
// does not depend on an earlier call.
QString messageNumber(double x) {
    return rt::cstr(x, numberDisplay().decimalMode == 1 ? u',' : u'.');
}

QChar sysDecimal()
{
    return systemDecimal().decimal;
}

QChar sysOtherDecimal()
{
    return systemDecimal().other;
}

void setSysDecimal(QChar systemSeparator)
{
    const bool comma = systemSeparator == u',';
    // Any separator but a comma counts as a point, which keeps the two marks different.
    systemDecimal() = {comma ? u',' : u'.', comma ? u'.' : u','};
}

QString formatNumber(double x, QStringView fmt, bool force, bool plain, QString* fmtUsed)
{
    NumberDisplay& nd = numberDisplay();
    nd.displayDecimal = nd.decimalMode == 1 ? u',' : u'.';
    nd.otherDecimal = nd.decimalMode == 1 ? u'.' : u',';
    QString used = fmt.toString();
    QString text;
    if (plain || (!nd.autoExponent && !force)) {
        text = rt::format(x, fmt, sysDecimal());
    } else if (fmt.trimmed().isEmpty()) {
        text = rt::cstr(x, u'.').trimmed();
    } else {
        const qsizetype e = fmt.indexOf(u'E', 0, Qt::CaseInsensitive);
        const QStringView mantissa = e < 0 ? fmt : fmt.left(e);
        int fixed = 0, optional = 0;
        countDecimals(mantissa, fixed, optional);
        const int exponent = decimalExponent(x);
        const int lower = 2 - fixed - optional;
        // "0.00##" gives lower = -2: 0.05 (exponent -2) fits through the second range, while 0.005
        // (exponent -3) gets the suffix. Ten decimal places give lower = -8 and let exponent -7
        // through, which still leaves four significant digits. Upwards, 1234567 fits a pattern
        // without an exponent, but one that has an exponent drops it only up to five digits before
        // the mark, as in 12345.
        const bool fits = (lower < exponent && exponent <= 0)
                          || (-2 <= exponent && exponent <= (e < 0 ? 6 : 4));
        if (e < 0 && !fits)
            used += kExponentSuffix;
        else if (e >= 0 && fits)
            used = mantissa.toString();
        text = rt::format(x, used, sysDecimal());
    }
    if (fmtUsed)
        *fmtUsed = used;
    return tidy(text, used, nd.tenPowerNotation && !force);
}

// A part that is zero is left out, so a purely imaginary value starts with its sign, as in " -
// i·2". With both parts present fmtUsed ends up with the pattern of the imaginary one.
QString formatComplex(double re, double im, QStringView fmt, bool force, bool plain,
                      QString* fmtUsed)
{
    if (re == 0.0 && im == 0.0)
        return formatNumber(0.0, fmt, force, plain, fmtUsed);
    QString text = re != 0.0 ? formatNumber(re, fmt, force, plain, fmtUsed) : QString();
    if (im != 0.0) {
        text += im > 0 ? QStringLiteral(" + i·") : QStringLiteral(" - i·");
        text += formatNumber(std::abs(im), fmt, force, plain, fmtUsed);
    }
    return text;
}

int significantPlaces(double x, QStringView fmt)
{
    QString pattern = fmt.toString();
    const qsizetype point = pattern.indexOf(u'.');
    if (point >= 0) {
        // Optional places become fixed so that trailing zeros survive and count: 0.05 under
        // "0.0##" is written as "0.050" and gives 2, as leading zeros are passed over.
        for (qsizetype k = point + 1; k < pattern.size(); ++k) {
            if (pattern[k] == u'E' || pattern[k] == u'e') break;
            if (pattern[k] == u'#') pattern[k] = u'0';
        }
    }
    int count = 0;
    for (const QChar ch : formatNumber(x, pattern)) {
        if (ch == u'E' || ch == u'e' || ch == u'\u00B7') break;
        if (ch.isDigit() && (count > 0 || ch != u'0')) ++count;
    }
    return count;
}

} // namespace ComBas
