#pragma once

#include <QString>

// The program's identity: product name, title and version, shown by the splash window and the
// about box and used as the title of messages. The version lives here and nowhere else.
namespace program {

inline constexpr int versionMajor = 1;
inline constexpr int versionMinor = 0;
inline constexpr int versionRevision = 1;

QString productName(); // "Zorvan Pro"
QString title();       // "Zorvan Pro BETA"

// "Version ", the part of the title behind the product name and a blank when the title differs
// from the product name (letter case ignored), then major, two-digit minor and three-digit
// revision joined by ".": "Version  BETA 1.00.001".
QString versionCaption(const QString& title, const QString& product, int major, int minor,
                       int revision);
// The caption of this program.
QString versionCaption();

// "1.00.001".
QString versionNumber(int major, int minor, int revision);

} // namespace program
