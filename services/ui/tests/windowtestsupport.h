#pragma once

#include "platform/core/programfolder.h"
#include "services/settings.h"
#include "services/settingsfile.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/fading.h"


#include "tests/support/testprogramfolder.h"

#include <gtest/gtest.h>

// A program folder of its own with the installed settings file, German texts, no window
// effects and no registered windows.
class WindowServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ComBas::langOffset = 0;
        ComBas::appWindows().reset();
        modSpecialEffects::effectsOn = false;
        modSpecialEffects::windowAlpha = 0;
        // The offscreen platform has no opacity; steps go nowhere unless a test records them.
        modSpecialEffects::setOpacitySetter([](QWidget*, int) {});
    }

    void TearDown() override
    {
        ComBas::appWindows().reset();
        modSpecialEffects::setOpacitySetter(nullptr);
        modSpecialEffects::effectsOn = false;
        modSpecialEffects::windowAlpha = 0;
        ComBas::langOffset = 0;
    }

private:
    TestProgramFolder home_;
};
