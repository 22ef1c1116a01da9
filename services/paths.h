#pragma once

#include <QString>

// Path and file-name helpers, opening documents, and the help.
namespace ComBas {

// The part after the last "/" of the trimmed path (empty when it ends with "/"); a path
// without "/" as it is.
QString getFileName(const QString& path);
// The part up to and including the last "/" of the trimmed path; empty without "/".
QString getFilePath(const QString& path);

// Creates a new empty file prefix + six-digit counter + suffix in the folder Temporary of the
// program folder, the first counter from 1 whose name is free, and returns its name without
// the folder; empty when no file could be created there.
QString newTempName(const QString& prefix, const QString& suffix);

// Opens a file (relative names below the program folder), web address or mail link with the
// desktop's handler; the outcome is not reported.
void openDocument(const QString& documentName);

// Program-wide help state: the help was requested in this run, and the formula whose picture
// the formula display shows last (kept by the formula display).
struct HelpState {
    bool viewerStarted = false;
    QString lastFormula;
};
HelpState& helpState();

// There is no help viewer to hand a topic to: sends nothing and returns false.
bool sendHelpTopic(int dataNumber, const QString& topicText);

// Opens the manual of the program folder in the current language (zv_Help.pdf in German,
// zv_Help_en.pdf in English), or tells that help is not available.
// The topic cannot be shown on its own by the manual.
void showHelp(int topic);

// The Windows version tests; none holds on this system.
bool isWindowsVersion(int kind);

} // namespace ComBas
