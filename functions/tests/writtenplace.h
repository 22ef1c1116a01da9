#pragma once

#include <QString>
#include <cmath>

// The unit of the last place a number's text writes: 1E-3 for "1.250", 1E+2 for "4.5E+3".
inline double lastWrittenPlace(const QString& text)
{
    const QString mantissa = text.section(QLatin1Char('E'), 0, 0);
    const int exponent =
        text.contains(QLatin1Char('E')) ? text.section(QLatin1Char('E'), 1).toInt() : 0;
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    const int decimals = point < 0 ? 0 : int(mantissa.size() - point - 1);
    return std::pow(10.0, exponent - decimals);
}
