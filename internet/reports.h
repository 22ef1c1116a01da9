#pragma once

#include <QString>
#include <QStringList>

#include <vector>

struct MatrixField;

// The plain-text reports of the feedback form: the usage report, the system information and
// the work-space list. Labels are English in both languages; lines end with CR LF.
namespace frmTip {

// The named matrices, each as a 28-character name column and rows "x" columns.
QStringList workspaceEntries(const std::vector<MatrixField>& fields);
// Those entries all on one line; "N/A" when no slot has a name.
QString workspaceText(const std::vector<MatrixField>& fields);

// What the system-information text shows; an empty field is not known on this system.
struct SystemFacts {
    QString processor;       // model name
    QString clockMhz;        // current clock
    QString memoryKb;        // physical memory
    QString swapKb;          // swap space
    QString osName;          // PRETTY_NAME of os-release
    QString osVersion;       // kernel release
    QString toolkitVersion;  // the Qt version, in place of the shell version
    QString videoController; // the GL renderer or X server, when known
    QString videoMemoryKb;
    QString videoMode;       // screen size and depth
};
// Reads /proc/cpuinfo, /proc/meminfo, os-release, the kernel and Qt versions and the primary
// screen; root prefixes the file paths (tests).
SystemFacts readSystemFacts(const QString& root = {});
QString systemInfoText(const SystemFacts& facts);

// What the usage report shows besides the system information.
struct UsageFacts {
    QString product;         // "Zorvan Pro"
    QString title;           // "Zorvan Pro BETA"
    QString version;         // "2.04.013"
    QString now;             // date and time
    QString statistics;      // settings entry 59
    double secondsThisRun = 0;
    qint64 evaluationsThisRun = 0;
    qint64 plainTextChars = 0; // the worksheet's plain text
    qint64 richTextChars = 0;  // and its rich text
    qint64 undoBytes = 0;
    QStringList workspace;   // workspaceEntries
    QString systemInfo;      // systemInfoText
};
// The usage report; with shownEntries below the number of work-space entries the list is cut
// after that many, and a line says how many were left out.
QString usageReport(const UsageFacts& facts, qsizetype shownEntries = -1);

} // namespace frmTip
