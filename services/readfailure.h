#pragma once

#include "platform/core/atomicwrite.h"
#include "platform/core/boundedread.h"

#include <QString>

// Why one of the program's files could not be read, as the user reads it.
namespace ComBas {

// The system's description, or the program's text for a file that is no regular file, larger
// than the bound (in whole megabytes) or, with a null failure kind, damaged.
QString readFailureText(const boundedread::Failure& failure, qint64 bound);

// Why a file could not be written: the program's text for a target that is no regular file,
// else the system's description.
QString writeFailureText(const atomicwrite::Result& result);

// The texts of failures the program finds in the bytes themselves.
QString emptyFileText();
QString noTextFileText();
QString damagedFileText();

// A free name beside path for keeping a file that is replaced: path + ".bak", else ".bak1",
// ".bak2", ...
QString keepAsideName(const QString& path);

} // namespace ComBas
