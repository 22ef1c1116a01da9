#pragma once

#include "services/numberformat.h"
#include "services/texts.h"
#include "tests/support/testprogramfolder.h"

#include <gtest/gtest.h>

// A program folder of the test's own with the installed settings, for tests through zv-eval's
// driver; the display settings and language are reset afterwards.
class DriverHome : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    void TearDown() override
    {
        ComBas::numberDisplay() = {};
        ComBas::langOffset = 0;
    }

    TestProgramFolder home;
};
