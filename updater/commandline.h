#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The order the main program hands the update assistant: six fields joined by fieldSep.
namespace updater {

struct UpdateOrder {
    QString version;      // field 0
    QString productName;  // field 1
    QString userName;     // field 2
    QString updateNumber; // field 4, digits of a positive 32-bit number
    int textOffset = 0;   // field 5: 3000 for English, else 0
};

// The text after the program's name, trimmed.
QString commandLineText(const QStringList& arguments);

// The order of a command line; nothing when it is empty or its update number is not the digits
// of a positive 32-bit number (such a line counts as no order at all).
std::optional<UpdateOrder> parseOrder(const QString& commandLine);

// n characters drawn from the 62 letters and digits by the system's random source.
QString randomName(int n);

} // namespace updater
