#pragma once

#include <QString>

class QLockFile;

// One running program at a time writes the autosave and the settings of a program folder.
namespace programlock {

// Takes the folder's lock into lock for as long as lock lives. When another running program
// holds it, says so in the language of the settings and returns false; a folder where no lock
// can be made at all (one that cannot be written) is no reason to refuse.
bool take(QLockFile& lock, const QString& folder);

} // namespace programlock
