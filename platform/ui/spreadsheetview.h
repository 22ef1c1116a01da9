#pragma once

#include <QString>

// The desktop's spreadsheet application for CSV files, asked and started without a shell.
class SpreadsheetOpener {
public:
    virtual ~SpreadsheetOpener() = default;
    // True when the desktop has an application registered for text/csv.
    virtual bool available() = 0;
    // Opens the file in it; false when it could not be started.
    virtual bool open(const QString& path) = 0;
};

// The desktop's answer through xdg-mime and xdg-open, each run with an argument list.
class DesktopSpreadsheet final : public SpreadsheetOpener {
public:
    bool available() override;
    bool open(const QString& path) override;
};
