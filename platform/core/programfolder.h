#pragma once

#include <QString>
#include <QStringView>

// The program folder, below which the program keeps its state (files/, Temporary/, autosave).
namespace programfolder {

// ZORVAN_HOME when set; else the executable's folder when it is writable; else the per-user
// data folder, seeded on first use with the installed defaults (files the executable's folder
// holds that the data folder lacks are copied). No trailing slash.
QString path();
QString filesPath(); // path() + "/files"
QString tempPath();  // path() + "/Temporary"

// A relative Windows path of the program ("files\\gVars.fil") in the form of this system.
QString nativePath(QStringView windowsPath);

// The folder of the installed program (the executable's), whatever path() is. While path() is
// overridden for tests it is that folder too, unless set on its own.
QString installPath();

// Fills an empty or missing program folder, or one without its files/ folder, from the installed
// program files (files/ and the first-start content), quietly, so that the program starts as
// after an installation. True when it filled the folder; a file the folder holds stays as it is,
// and a folder with its files/ folder is left alone.
bool fillFromInstallation();

// Overrides path() until called with an empty text.
void setPathForTests(const QString& path);
void setInstallPathForTests(const QString& path);

namespace detail {
// The choice behind path(), for tests: home is ZORVAN_HOME ("" when unset).
QString resolve(const QString& home, const QString& executableDir, const QString& userDataDir);
// Copies every file below from that is missing below to (folders included); false on a failure.
bool seedMissing(const QString& from, const QString& to);
// fillFromInstallation() for these folders.
bool fillEmpty(const QString& folder, const QString& install);
} // namespace detail

} // namespace programfolder
