#include "services/settings.h"

#include "services/blanks.h"
#include "services/numberformat.h"
#include "services/paths.h"
#include "services/runtimeerror.h"
#include "services/settingsfile.h"
#include "services/texts.h"

#include "platform/core/ansi.h"
#include "platform/core/checked.h"
#include "platform/core/programfolder.h"
#include "platform/core/runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <variant>

namespace ComBas {
namespace {

const QString appPathMacro = QStringLiteral("$$(AppPathGR)$$");

// The largest field index recField builds up to.
constexpr int kMaxFieldIndex = 0xFFFF;

// Text numbers of the failure descriptions.
constexpr int kTextDamaged = 3462;
constexpr int kTextPathNotFound = 3463;
constexpr int kTextPermissionDenied = 3464;
constexpr int kTextBadFileNumber = 3465;
constexpr int kTextDeviceError = 3466;
constexpr int kTextDiskFull = 3467;

bool isPathEntry(int entry)
{
    return entry >= 20 && entry <= 39;
}

// A failed step of a read or write, as the run-time error box reports it.
struct Failure {
    int number;
    int textId;
    bool atOpening = false; // the file was not opened, so the step after it fails as well
};

struct Loaded {
    QByteArray bytes;
    SettingsRecord record;
};

// Failures the user cancelled are not reported again until the file could be read (or
// written) once more.
struct Quiet {
    bool read = false;
    bool write = false;
};
Quiet quiet;

std::variant<Loaded, Failure> tryLoad()
{
    if (!QFileInfo(programfolder::filesPath()).isDir())
        return Failure{76, kTextPathNotFound, true};
    QFile file(settingsFilePath());
    if (!file.exists())
        return Failure{53, 0, true};
    if (!file.open(QIODevice::ReadOnly))
        return Failure{70, kTextPermissionDenied, true};
    Loaded loaded;
    loaded.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Failure{57, kTextDeviceError};
    std::optional<SettingsRecord> record = decodeSettings(loaded.bytes);
    if (!record)
        return Failure{62, kTextDamaged};
    loaded.record = std::move(*record);
    return loaded;
}

Failure saveFailure(const QSaveFile& file, bool atOpening)
{
    if (atOpening)
        return Failure{70, kTextPermissionDenied, true};
    switch (file.error()) {
    case QFileDevice::ResourceError:
        return Failure{61, kTextDiskFull};
    case QFileDevice::PermissionsError:
    case QFileDevice::RenameError:
        return Failure{70, kTextPermissionDenied};
    default:
        return Failure{57, kTextDeviceError};
    }
}

std::optional<Failure> trySave(const QByteArray& content)
{
    QSaveFile file(settingsFilePath());
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return saveFailure(file, true);
    if (file.write(content) != content.size()) {
        const Failure failure = saveFailure(file, false);
        file.cancelWriting();
        return failure;
    }
    if (!file.commit())
        return saveFailure(file, false);
    return std::nullopt;
}

QString failureText(int textId)
{
    return textId ? resText(textId) : QString();
}

// Reports a failure; true when the user wants the whole operation run again. OK goes on after
// the failed step, which for an unopened file is a read or write that fails in turn.
bool askRetry(const Failure& failure, bool& quietFlag)
{
    if (quietFlag)
        return false;
    int answer = showRuntimeError(failureText(failure.textId), failure.number);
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

std::optional<Loaded> load()
{
    for (;;) {
        std::variant<Loaded, Failure> result = tryLoad();
        if (Loaded* loaded = std::get_if<Loaded>(&result)) {
            quiet.read = false;
            return std::move(*loaded);
        }
        if (!askRetry(std::get<Failure>(result), quiet.read))
            return std::nullopt;
    }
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
    if (!rt::isNumeric(field, sysDecimal()))
        return std::nullopt;
    return rt::cdbl(field, sysDecimal());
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
    const std::optional<Loaded> loaded = load();
    if (!loaded)
        return {};
    const QByteArray* bytes = loaded->record.entry(entry);
    if (!bytes) {
        reportMissingEntry();
        return {};
    }
    const QString text = ansi::fromCp1252(*bytes);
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
            reportMissingEntry();
            return false;
        }
        *slot = bytes;
        // The file is overwritten from its first byte and never shortened.
        QByteArray content = encodeSettings(loaded->record);
        content += loaded->bytes.mid(content.size());
        const std::optional<Failure> failure = trySave(content);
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
        font.size = *size;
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

qint32 colorSetting(bool get, quint8 position, qint32 value)
{
    const QString list = readSetting(49);
    QStringList colours = list.isEmpty() ? QStringList() : list.split(u'|');
    if (position >= colours.size())
        return 0;
    if (get)
        return readWhole(colours[position]).value_or(0);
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
