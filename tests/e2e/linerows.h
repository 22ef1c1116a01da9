#pragma once

// Rows of worksheet lines typed into the driver's editor one after the other, each with the
// value its result line must show or a text that its outcome shows or must not show.

#include "tests/driver/evaldriver.h"

#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace linerows {

inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

struct Row {
    const char* line;
    double value = kNoValue;     // the value of the result line, NaN when none is expected
    const char* shows = nullptr; // a text the outcome contains
    const char* hides = nullptr; // a text the outcome must not contain
};

// The number a result line " 36527" or " 7,5" shows; NaN when the line is no plain number.
inline double valueOf(const QString& shown)
{
    static const QRegularExpression number(QStringLiteral(R"(^ (-?[0-9.,]+(?:E[+-]?[0-9]+)?)$)"));
    const QRegularExpressionMatch m = number.match(shown);
    return m.hasMatch() ? m.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble()
                        : kNoValue;
}

// Types each row into driver and checks its outcome; values within tolerance, relative above 1.
inline void expectRows(EvalDriver& driver, const Row* begin, const Row* end,
                       double tolerance = 1e-9)
{
    for (const Row* row = begin; row != end; ++row) {
        const QString shown = driver.evaluateLine(QString::fromUtf8(row->line));
        SCOPED_TRACE(std::string(row->line) + " -> " + shown.toStdString());
        if (row->shows) {
            EXPECT_TRUE(shown.contains(QString::fromUtf8(row->shows))) << row->shows;
        }
        if (row->hides) {
            EXPECT_FALSE(shown.contains(QString::fromUtf8(row->hides))) << row->hides;
        }
        if (!std::isnan(row->value)) {
            EXPECT_NEAR(valueOf(shown), row->value,
                        tolerance * std::max(1.0, std::fabs(row->value)));
        }
    }
}

} // namespace linerows
