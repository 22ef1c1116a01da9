#pragma once

#include "platform/core/programfolder.h"
#include "services/numberformat.h"
#include "services/settingsfile.h"
#include "services/texts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A program folder of the test's own with the installed settings, for tests through zv-eval's
// driver; the display settings and language are reset afterwards.
class DriverHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath("files"));
        QFile settings(home.filePath("files/C_DefTxt.fil"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(ComBas::encodeSettings(ComBas::defaultSettingsRecord()));
        settings.close();
        programfolder::setPathForTests(home.path());
    }
    void TearDown() override
    {
        programfolder::setPathForTests({});
        ComBas::numberDisplay() = {};
        ComBas::langOffset = 0;
    }

    QTemporaryDir home;
};
