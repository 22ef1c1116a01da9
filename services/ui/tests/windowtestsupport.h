#pragma once

#include "platform/core/programfolder.h"
#include "services/settings.h"
#include "services/settingsfile.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/fading.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A program folder of its own with the installed settings file, German texts, no window
// effects and no registered windows.
class WindowServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        programfolder::setPathForTests(home_.path());
        ASSERT_TRUE(QDir(home_.path()).mkpath(QStringLiteral("files")));
        QFile file(home_.path() + QStringLiteral("/files/C_DefTxt.fil"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ComBas::encodeSettings(ComBas::defaultSettingsRecord()));
        file.close();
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
        programfolder::setPathForTests(QString());
    }

private:
    QTemporaryDir home_;
};
