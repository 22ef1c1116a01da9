#include "services/settings.h"

#include "services/blanks.h"
#include "services/numberformat.h"
#include "services/paths.h"
#include "services/readfailure.h"
#include "services/runtimeerror.h"
#include "services/settingsfile.h"
#include "services/texts.h"
#include "services/desktoplanguage.h"

#include "platform/core/atomicwrite.h"
#include "platform/core/ansi.h"
#include "platform/core/boundedread.h"
#include "platform/core/checked.h"
#include "platform/core/programfolder.h"
#include "platform/core/runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <functional>
#include <variant>

namespace ComBas {
namespace {

const QString appPathMacro = QStringLiteral("$$(AppPathGR)$$");

// The entries of the installed file are numbered 0 to this.
constexpr int kLastInstalledEntry = 100;

// The largest colour number: white.
constexpr int kWhite = 0xFFFFFF;

// The largest field index recField builds up to.
constexpr int kMaxFieldIndex = 0xFFFF;

// Text numbers of the failure descriptions.
constexpr int kTextDamaged = 3462;
constexpr int kTextPathNotFound = 3463;
constexpr int kTextPermissionDenied = 3464;
constexpr int kTextBadFileNumber = 3465;
constexpr int kTextDeviceError = 3466;
constexpr int kTextDiskFull = 3467;
constexpr int kTextNotAFile = 3400;
constexpr int kTextReading = 3410;
constexpr int kTextWriting = 3418;
constexpr int kTextFreshAfterDamage = 3411;
constexpr int kTextFreshAfterMissing = 3412;
constexpr int kTextSettingsTitle = 3413;
constexpr int kTextShortRecord = 3414;
constexpr int kTextEntriesElsewhere = 3867;

bool isPathEntry(int entry)
{
    return entry >= 20 && entry <= 39;
}

// A failed step of a read or write, as the run-time error box reports it.
struct Failure {
    int number;
    // Made when the failure is told, in the language of its box.
    std::function<QString()> prompt;
    bool replaceable = false; // missing or unusable: a fresh file can take its place
};

struct Loaded {
    QByteArray bytes;
    SettingsRecord record;
};

// Write failures the user cancelled are not reported again until the file could be written
// once more.
struct Quiet {
    bool write = false;
};
Quiet quiet;

// Causes of read failures already reported in this run (the failure number, or "short" for a
// record lacking entries, with the path): each is told once. A successful read forgets them.
QSet<QString> reportedCauses;

// The settings files read whole in this run; until then their language choice is not known.
QSet<QString> filesReadWhole;

// Messages about a settings file not yet read whole follow the desktop's language.
bool speakDesktopLanguage()
{
    return !filesReadWhole.contains(settingsFilePath());
}

QString causeKey(const QString& cause)
{
    return cause + u'|' + settingsFilePath();
}

std::variant<Loaded, Failure> tryLoad()
{
    // A missing files/ folder is made again; the file in it is then reported as missing.
    if (!QFileInfo(programfolder::filesPath()).isDir())
        QDir().mkpath(programfolder::filesPath());
    boundedread::Result read = boundedread::readFile(settingsFilePath(), boundedread::kSettingsBound);
    if (const auto* failure = std::get_if<boundedread::Failure>(&read)) {
        const auto reason = [failure = *failure] {
            return readFailureText(failure, boundedread::kSettingsBound);
        };
        switch (failure->kind) {
        case boundedread::Failure::Missing: return Failure{53, {}, true};
        case boundedread::Failure::NotAFile: return Failure{75, reason, true};
        case boundedread::Failure::TooLarge: return Failure{62, reason, true};
        case boundedread::Failure::Unreadable: return Failure{57, reason};
        }
    }
    Loaded loaded;
    loaded.bytes = std::get<QByteArray>(std::move(read));
    std::optional<SettingsRecord> record = decodeSettings(loaded.bytes);
    if (!record)
        return Failure{62, [] { return resText(kTextDamaged); }, true};
    loaded.record = std::move(*record);
    return loaded;
}

struct WriteFailure {
    int number;
    int textId;
    bool atOpening = false; // the file was not opened, so the step after it fails as well
};

WriteFailure saveFailure(const atomicwrite::Result& result)
{
    if (result.notAFile)
        return WriteFailure{75, kTextNotAFile, true};
    if (!result.opened)
        return WriteFailure{70, kTextPermissionDenied, true};
    switch (result.error) {
    case QFileDevice::ResourceError:
        return WriteFailure{61, kTextDiskFull};
    case QFileDevice::PermissionsError:
    case QFileDevice::RenameError:
        return WriteFailure{70, kTextPermissionDenied};
    default:
        return WriteFailure{57, kTextDeviceError};
    }
}

std::optional<WriteFailure> trySave(const QByteArray& content)
{
    const atomicwrite::Result written = atomicwrite::writeFile(settingsFilePath(), content);
    if (!written)
        return saveFailure(written);
    return std::nullopt;
}

QString failureText(int textId)
{
    return textId ? resText(textId) : QString();
}

// Reports a failure; true when the user wants the whole operation run again. OK goes on after
// the failed step, which for an unopened file is a read or write that fails in turn.
bool askRetry(const WriteFailure& failure, bool& quietFlag)
{
    if (quietFlag)
        return false;
    // The box names the file; the permission box shows its prompt alone, so the path leads it.
    const QString path = QDir::toNativeSeparators(settingsFilePath());
    const QString prompt = failure.number == 70 ? path + QStringLiteral(": ") + failureText(failure.textId)
                                                : failureText(failure.textId);
    int answer = showRuntimeError(prompt, failure.number, resText(kTextWriting), path);
    if (failure.atOpening && (answer == AnswerOk || answer == AnswerIgnore))
        answer = showRuntimeError(resText(kTextBadFileNumber), 52);
    if (answer == AnswerOk || answer == AnswerIgnore)
        return false;
    if (answer == AnswerCancel || answer == AnswerAbort) {
        quietFlag = true;
        return false;
    }
    return true;
}

QString shownSettingsPath()
{
    return QDir::toNativeSeparators(settingsFilePath());
}

// Asks whether a fresh file is to replace a missing or unusable one (kept aside first) and
// writes it: the entries of damaged (when any) completed by the installed ones.
bool offerFreshFile(bool exists, const SettingsRecord* damaged = nullptr)
{
    const QString path = settingsFilePath();
    const QString keptAs = keepAsideName(path);
    SystemBox box;
    box.kind = QStringLiteral("settings");
    box.title = resText(kTextSettingsTitle);
    box.text = exists ? resText(kTextFreshAfterDamage, {shownSettingsPath(),
                                                        QDir::toNativeSeparators(keptAs)})
                      : resText(kTextFreshAfterMissing, shownSettingsPath());
    box.buttons = SystemBox::Buttons::YesNo;
    box.icon = SystemBox::Icon::Question;
    box.defaultAnswer = AnswerYes;
    if (showSystemBox(box) != AnswerYes)
        return false;
    SettingsRecord fresh = defaultSettingsRecord();
    if (damaged) {
        for (qint64 n = 0; n < qint64(fresh.entries.size()); ++n)
            if (const QByteArray* kept = damaged->entry(n))
                *fresh.entry(n) = *kept;
        fresh.spareValue = damaged->spareValue;
    }
    if (exists && !QFile::rename(path, keptAs))
        return false;
    return !trySave(encodeSettings(fresh));
}

// Reports a read failure once per cause; true when the read is to run again (Retry, or a fresh
// file was written).
bool reportReadFailure(const Failure& failure)
{
    const QString key = causeKey(QString::number(failure.number));
    if (reportedCauses.contains(key))
        return false;
    const DesktopLanguage language(speakDesktopLanguage());
    const int answer = showRuntimeError(failure.prompt ? failure.prompt() : QString(),
                                        failure.number, resText(kTextReading), shownSettingsPath());
    if (answer == AnswerRetry)
        return true;
    reportedCauses.insert(key);
    return failure.replaceable && offerFreshFile(failure.number != 53);
}

std::optional<Loaded> load()
{
    for (;;) {
        std::variant<Loaded, Failure> result = tryLoad();
        if (Loaded* loaded = std::get_if<Loaded>(&result)) {
            const bool whole = loaded->record.entry(0) && loaded->record.entry(kLastInstalledEntry);
            if (whole)
                filesReadWhole.insert(settingsFilePath());
            reportedCauses.removeIf([whole](const QString& key) {
                return whole || !key.startsWith(QStringLiteral("short|"));
            });
            return std::move(*loaded);
        }
        if (!reportReadFailure(std::get<Failure>(result)))
            return std::nullopt;
    }
}

// The installed value of an entry, for a file that cannot be read.
QString defaultEntry(int entry)
{
    const SettingsRecord installed = defaultSettingsRecord();
    const QByteArray* bytes = installed.entry(entry);
    return bytes ? ansi::fromCp1252(*bytes) : QString();
}

bool isInstalledEntry(int entry)
{
    return entry >= 0 && entry <= kLastInstalledEntry;
}

// An entry the program uses that the record lacks: the file is damaged. Told once; true when a
// fresh file was written.
bool reportShortRecord(const SettingsRecord& record)
{
    const QString key = causeKey(QStringLiteral("short"));
    if (reportedCauses.contains(key))
        return false;
    reportedCauses.insert(key);
    const DesktopLanguage language(speakDesktopLanguage());
    const qint64 expected = qint64(defaultSettingsRecord().entries.size());
    const qint64 count = qint64(record.entries.size());
    // Enough entries, but numbered from elsewhere than 0: the count alone would say nothing.
    const QString prompt =
        record.lowerBound != 0 && count > 0
            ? resText(kTextEntriesElsewhere,
                      {QString::number(record.lowerBound),
                       QString::number(qint64(record.lowerBound) + count - 1),
                       QString::number(expected - 1)})
            : resText(kTextShortRecord, {QString::number(count), QString::number(expected)});
    showRuntimeError(prompt, 75, resText(kTextReading), shownSettingsPath());
    if (!offerFreshFile(true, &record))
        return false;
    reportedCauses.remove(key);
    return true;
}

void reportMissingEntry()
{
    const checked::ArithmeticError error(checked::ArithmeticError::Kind::SubscriptOutOfRange);
    showRuntimeError(resText(error.textId()), 9);
}

std::optional<bool> readFlag(const QString& field)
{
    if (field.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (field.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (rt::isNumeric(field, sysDecimal()))
        return rt::cdbl(field, sysDecimal()) != 0.0;
    return std::nullopt;
}

std::optional<int> readWhole(const QString& field)
{
    try {
        if (rt::isNumeric(field, sysDecimal()))
            return rt::clng(rt::cdbl(field, sysDecimal()));
    } catch (const checked::ArithmeticError&) {
    }
    return std::nullopt;
}

std::optional<double> readDecimal(QString field)
{
    field.replace(sysOtherDecimal(), sysDecimal());
    try {
        if (rt::isNumeric(field, sysDecimal()))
            return rt::cdbl(field, sysDecimal());
    } catch (const checked::ArithmeticError&) {
    }
    return std::nullopt;
}

QString flagText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

QString settingsFilePath()
{
    return programfolder::filesPath() + QStringLiteral("/C_DefTxt.fil");
}

QString readSetting(int entry)
{
    std::optional<Loaded> loaded = load();
    QString text;
    if (!loaded) {
        text = defaultEntry(entry);
    } else if (const QByteArray* bytes = loaded->record.entry(entry)) {
        text = ansi::fromCp1252(*bytes);
    } else if (!isInstalledEntry(entry)) {
        reportMissingEntry();
        return {};
    } else {
        if (reportShortRecord(loaded->record))
            return readSetting(entry);
        text = defaultEntry(entry);
    }
    return isPathEntry(entry) ? expandAppPath(text) : trimBlanks(text);
}

bool writeSetting(int entry, const QString& text)
{
    bool lossless = true;
    const QByteArray bytes =
        ansi::toCp1252(isPathEntry(entry) ? compactAppPath(text) : text, &lossless);
    if ((isPathEntry(entry) && !lossless) || bytes.size() > maxEntryBytes)
        return false;
    for (;;) {
        std::optional<Loaded> loaded = load();
        if (!loaded)
            return false;
        QByteArray* slot = loaded->record.entry(entry);
        if (!slot) {
            if (!isInstalledEntry(entry))
                reportMissingEntry();
            else if (reportShortRecord(loaded->record))
                continue;
            return false;
        }
        *slot = bytes;
        // The file is overwritten from its first byte and never shortened.
        QByteArray content = encodeSettings(loaded->record);
        content += loaded->bytes.mid(content.size());
        const std::optional<WriteFailure> failure = trySave(content);
        if (!failure) {
            quiet = {};
            return true;
        }
        if (!askRetry(*failure, quiet.write))
            return false;
    }
}

QString expandAppPath(const QString& text)
{
    const QString trimmed = trimBlanks(text);
    if (!trimmed.startsWith(appPathMacro, Qt::CaseInsensitive))
        return trimmed;
    return programfolder::path() + trimmed.sliced(appPathMacro.size());
}

QString compactAppPath(const QString& text)
{
    const QString trimmed = trimBlanks(text);
    const QString folder = programfolder::path();
    // File names are case-sensitive here, so the folder is compared exactly.
    if (folder.isEmpty() || !trimmed.startsWith(folder))
        return trimmed;
    return appPathMacro + trimmed.sliced(folder.size());
}

QString recField(int index, const QString& record, bool numeric, bool set,
                 const QString& newValue, const QString& delimiter, double defaultValue)
{
    if (index < 0 || index > kMaxFieldIndex)
        return {};
    QStringList fields;
    if (!record.isEmpty())
        fields = delimiter.isEmpty()
                     ? QStringList{record}
                     : record.split(delimiter, Qt::KeepEmptyParts, Qt::CaseInsensitive);
    while (fields.size() <= index)
        fields.append(QString());
    if (set) {
        fields[index] = newValue;
        return fields.join(delimiter);
    }
    QString field = fields[index];
    if (!numeric)
        return field;
    if (!rt::isNumeric(field, sysDecimal()))
        return rt::str(defaultValue);
    return field.replace(sysOtherDecimal(), sysDecimal());
}

double recNumber(int index, const QString& record, double fallback)
{
    const QString text = recField(index, record);
    try {
        if (rt::isNumeric(text, sysDecimal()))
            return rt::cdbl(text, sysDecimal());
    } catch (const checked::ArithmeticError&) {
    }
    return fallback;
}

FontSetting fontFromSetting(const QString& record, FontSetting font)
{
    if (record.isEmpty())
        return font;
    const auto field = [&](int index) { return recField(index, record); };
    if (const auto bold = readFlag(field(0)))
        font.bold = *bold;
    if (const auto charset = readWhole(field(1)))
        font.charset = *charset;
    if (const auto italic = readFlag(field(2)))
        font.italic = *italic;
    if (!field(3).isEmpty())
        font.name = field(3);
    if (const auto size = readDecimal(field(4)); size && *size > 0.0)
        font.size = std::clamp(*size, kMinFontSize, kMaxFontSize);
    if (const auto strikethrough = readFlag(field(5)))
        font.strikethrough = *strikethrough;
    if (const auto underline = readFlag(field(6)))
        font.underline = *underline;
    if (const auto weight = readWhole(field(7)))
        font.weight = *weight;
    return font;
}

QString fontToSetting(const FontSetting& font)
{
    QString size = QString::number(font.size, 'f', 4);
    while (size.contains(u'.') && (size.endsWith(u'0') || size.endsWith(u'.')))
        size.chop(1);
    size.replace(u'.', sysDecimal());
    return QStringList{flagText(font.bold),      QString::number(font.charset),
                       flagText(font.italic),    font.name,
                       size,                     flagText(font.strikethrough),
                       flagText(font.underline), QString::number(font.weight)}
        .join(fieldSep);
}

std::optional<qint32> storedColour(quint8 position)
{
    const QStringList colours = readSetting(49).split(u'|');
    if (position >= colours.size())
        return std::nullopt;
    const std::optional<int> value = readWhole(colours[position]);
    if (!value || *value < 0 || *value > kWhite)
        return std::nullopt;
    return *value;
}

qint32 colorSetting(bool get, quint8 position, qint32 value)
{
    const QString list = readSetting(49);
    QStringList colours = list.isEmpty() ? QStringList() : list.split(u'|');
    if (position >= colours.size())
        return 0;
    if (get)
        return storedColour(position).value_or(0);
    colours[position] = QString::number(value);
    writeSetting(49, colours.join(u'|'));
    return 0;
}

bool ensurePath(const QString& path, bool isFolder, bool create)
{
    const QFileInfo info(path);
    if (!isFolder)
        return info.exists() && !info.isDir();
    if (info.isDir())
        return true;
    if (!create)
        return false;
    const QString parent = getFilePath(path);
    const QString name = getFileName(path);
    if (parent.isEmpty() || name.isEmpty() || !QFileInfo(parent).isDir())
        return false;
    return QDir(parent).mkdir(name);
}

} // namespace ComBas
