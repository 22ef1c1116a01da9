#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// Display formatting of numbers: the user's pattern, the display decimal separator, the
// automatic switch to exponent form and the optional "·10^" notation.
namespace ComBas {

// The number display settings; the start-up and the options dialog set them, tests reset them
// with numberDisplay() = {}.
struct NumberDisplay {
    int decimalMode = 0;                  // 1: "," is the display decimal separator, else "."
    QString numberFormat = "0.########";  // display pattern of results
    bool autoExponent = false;            // switch to exponent form when a number does not fit
    bool tenPowerNotation = false;        // write the exponent as "·10^" instead of "E"
    QChar displayDecimal = u'.';          // set by every formatNumber call from decimalMode
    QChar otherDecimal = u',';            // the other one of "." and ","
};
NumberDisplay& numberDisplay();

// x as a message quotes it: every digit, with the sheet's decimal sign.
QString messageNumber(double x);

// The system's decimal separator reduced to '.' or ',', and the other one.
QChar sysDecimal();
QChar sysOtherDecimal();
// Sets both from the system's separator: ',' gives ',' and '.', anything else '.' and ','.
void setSysDecimal(QChar systemSeparator);

// The display text of x under fmt. force: switch to exponent form as needed even without
// autoExponent, and never write "·10^". plain: apply fmt unchanged. fmtUsed receives the
// pattern that produced the text.
QString formatNumber(double x, QStringView fmt, bool force = false, bool plain = false,
                     QString* fmtUsed = nullptr);

// How many significant digits formatNumber(x, fmt) can write of x: the pattern's optional places
// after the point count as written. 0 for x = 0.
int significantPlaces(double x, QStringView fmt);

// re + i·im as text ("3 - i·4", " + i·4", "0"), each part through formatNumber.
QString formatComplex(double re, double im, QStringView fmt, bool force = false,
                      bool plain = false, QString* fmtUsed = nullptr);

} // namespace ComBas
