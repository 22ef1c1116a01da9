/*
 * Puts the encoded default settings into a temporary folder and points programfolder at it until
 * destruction.
 */
#include "tests/support/testprogramfolder.h"

#include "platform/core/programfolder.h"
#include "services/settingsfile.h"

#include <QDir>
#include <QFile>

TestProgramFolder::TestProgramFolder()
{
    if (!dir_.isValid())
        return;
    QDir(dir_.path()).mkpath(QStringLiteral("files"));
    QFile settings(dir_.filePath(QStringLiteral("files/C_DefTxt.fil")));
    if (settings.open(QIODevice::WriteOnly))
        settings.write(ComBas::encodeSettings(ComBas::defaultSettingsRecord()));
    programfolder::setPathForTests(dir_.path());
}

TestProgramFolder::~TestProgramFolder()
{
    // Sets an empty path, not the earlier one, so two objects' lifetimes must not overlap.
    programfolder::setPathForTests({});
}
