#pragma once

#include <QString>

#include <optional>

// The settings store: numbered text entries in files/C_DefTxt.fil below the program folder.
// Every call reads the whole file again; every write rewrites it. Entries 20 to 39 hold paths
// with the program folder written as "$$(AppPathGR)$$".
namespace ComBas {

// Separates the fields of settings entries and of several other records.
inline const QString fieldSep = QStringLiteral("_#§&_");

QString settingsFilePath();

// The entry, trimmed of blanks (entries 20 to 39 through expandAppPath). A failure is reported
// in the run-time error box; after Retry the whole read runs again, after Cancel the result is
// empty and later failures of the file are not reported until it has been read once more.
QString readSetting(int entry);

// Replaces the entry as passed (entries 20 to 39 through compactAppPath) and writes the file
// anew, atomically; the old bytes behind a shorter record stay. False when nothing was stored:
// the failure was reported (as for readSetting), the path cannot be written in Windows-1252,
// or the text exceeds the 65535 bytes an entry holds.
bool writeSetting(int entry, const QString& text);

// Trimmed; a leading "$$(AppPathGR)$$" (any case) replaced by the program folder.
QString expandAppPath(const QString& text);
// Trimmed; a leading program folder replaced by "$$(AppPathGR)$$".
QString compactAppPath(const QString& text);

// Reads (or with set, replaces) field index of a record whose fields are joined by delimiter.
// A field beyond the record reads empty; set appends empty fields up to index. numeric: a
// field that reads as a number comes back with the system's decimal separator, any other as
// the default in the form " 255" / "-1". A negative index gives an empty text.
QString recField(int index, const QString& record, bool numeric = false, bool set = false,
                 const QString& newValue = {}, const QString& delimiter = fieldSep,
                 double defaultValue = 0.0);
// Field index of a fieldSep record read as a number (either decimal sign); fallback when it is
// missing, not a number or out of range.
double recNumber(int index, const QString& record, double fallback = 0.0);

// The font of a font record (settings entry 48): eight fields joined by fieldSep.
struct FontSetting {
    bool bold = false;
    int charset = 0;
    bool italic = false;
    QString name;
    double size = 0.0; // points
    bool strikethrough = false;
    bool underline = false;
    int weight = 400;
};

// The point sizes the font dialog can set; a stored size outside is brought inside.
inline constexpr double kMinFontSize = 1;
inline constexpr double kMaxFontSize = 512;

// font with every attribute the record holds in a readable form applied; the others stay.
FontSetting fontFromSetting(const QString& record, FontSetting font);
// The record of a font; the size with up to four decimals and the system's decimal separator.
QString fontToSetting(const FontSetting& font);

// Reads (get) or replaces one colour of the colour list (settings entry 49, "|"-joined). A
// position the list does not reach reads 0, and writing there changes nothing.
qint32 colorSetting(bool get, quint8 position, qint32 value = 0);
// The colour at position of the list, or nothing when the list does not reach it or it holds
// no colour number (0 to white, 0xFFFFFF).
std::optional<qint32> storedColour(quint8 position);

// Whether a file (or with isFolder a folder) exists; with create a missing folder is made
// inside its parent, which must exist.
bool ensurePath(const QString& path, bool isFolder, bool create = false);

} // namespace ComBas
