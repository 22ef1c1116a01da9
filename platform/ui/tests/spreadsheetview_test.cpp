/*
 * Checks that tab-separated matrix rows become CSV lines, with a decimal comma turned into a
 * point.
 */
#include "platform/ui/spreadsheetview.h"

#include <gtest/gtest.h>

TEST(SpreadsheetView, MatrixTextAsCsv)
{
    EXPECT_EQ(spreadsheet::csvOf(" 1,5\t-2\r\n 3\t 1 + i\u00B72", QLatin1Char(',')),
              QByteArray("1.5,-2\n3,1 + i\xC2\xB7" "2\n"));
    EXPECT_EQ(spreadsheet::csvOf(" 4", QLatin1Char('.')), QByteArray("4\n"));
}
