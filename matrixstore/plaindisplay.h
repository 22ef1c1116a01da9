#pragma once

#include <QChar>
#include <QString>

#include <optional>

// The display's text of x under a pattern of 0 and # with at most one point and nothing else,
// as formatNumber writes it without an exponent: the digits that the display holds, a half
// rounded away from 0, the optional zeros and a bare point left out. Written directly, for the
// many cells of a matrix.
class PlainDisplayPattern {
public:
    // None for any other pattern.
    static std::optional<PlainDisplayPattern> of(const QString& format);
    // Empty where the pattern has no place for the digits shown ("#" for 0.3).
    QString text(double x, QChar decimal) const;
    // Appends text(x, decimal) to out; false, with nothing appended, where that is empty.
    bool appendText(QString& out, double x, QChar decimal) const;
    // True when formatNumber writes x under the pattern without an exponent also where the
    // display switches to the exponent form when a number does not fit.
    bool fits(double x) const;

private:
    int wholeMinDigits_ = 0;
    int fractionPlaces_ = 0;
    int fractionMinDigits_ = 0;
};
