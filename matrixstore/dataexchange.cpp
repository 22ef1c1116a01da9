#include "matrixstore/dataexchange.h"

#include "matrixalgebra/constructors.h"
#include "matrixstore/matrixtext.h"
#include "matrixstore/numbervalue.h"
#include "platform/core/ansi.h"
#include "platform/core/atomicwrite.h"
#include "platform/core/keystate.h"
#include "services/numberformat.h"
#include "services/paths.h"
#include "services/progress.h"
#include "services/rtfescape.h"
#include "services/settings.h"
#include "services/texts.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

constexpr int kImportTitle = 1950;  // "Daten/Matrix importieren"
constexpr int kExportTitle = 1952;  // "Daten/Matrix speichern/exportieren"
constexpr int kCanceled = 3956;     // "Berechnung unterbrochen"
constexpr int kWriteFailed = 3459;  // the file could not be written
constexpr int kLastDataFile = 22;   // settings entry
constexpr qint64 kTestIntervalMs = 1000;

constexpr int kNoData = 3395;        // "No valid data found!"
constexpr int kImportingText = 3315; // "Importing data %1/%2: %3 %"

// The last file of the save dialog, while the program runs.
QString& lastSavePath()
{
    static QString path;
    return path;
}

struct Source {
    QString path;   // what is read: "#" or a file path
    QString header; // the name the columns are headed by
};

QStringList clipboardLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                   .split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            break;
        lines.append(line);
    }
    return lines;
}

QStringList fileLines(const QString& path, int headerLines, const QString& decimalSign)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = ansi::decodePlainText(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines;
    int k = 0;
    for (QString& line : text.split(QLatin1Char('\n'))) {
        if (k++ < headerLines || line.trimmed().isEmpty())
            continue;
        if (!decimalSign.isEmpty())
            line.replace(decimalSign, QStringLiteral("."), Qt::CaseInsensitive);
        lines.append(line);
    }
    return lines;
}

// The import of one matrix: columns grow source by source; imaginary parts appear with the
// first complex cell.
class Importer {
public:
    Importer(const PieceEvaluator& evaluate, const ImportRequest& request, QString decimalSign,
             QString separator)
        : evaluate_(evaluate), request_(request), decimal_(std::move(decimalSign)),
          separator_(std::move(separator)),
          all_(request.dataType.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
    {
    }

    // False when a piece stopped the import (errorText set).
    bool addSource(const Source& source, const QStringList& lines, QString& errorText,
                   const std::function<bool(int, int)>& lineDone)
    {
        QString type = request_.dataType;
        matrix_.dataType = all_ ? QStringLiteral("yy") : type.remove(QLatin1Char('n'), Qt::CaseInsensitive);
        const int newColumns = all_ ? int(lines.first().split(separator_, Qt::KeepEmptyParts,
                                                              Qt::CaseInsensitive).size())
                                    : int(matrix_.dataType.size());
        const int base = matrix_.columnCount();
        const int rows = std::max(matrix_.rowCount(), int(lines.size()));
        MatrixStore::checkCellCount(rows, base + newColumns);
        widen(matrix_, base + newColumns, rows, source.header);
        if (imag_)
            widen(*imag_, base + newColumns, rows, source.header);
        for (int row = 0; row < lines.size(); ++row) {
            const QStringList pieces =
                lines[row].split(separator_, Qt::KeepEmptyParts, Qt::CaseInsensitive);
            int k = 0;
            for (int p = 0; p < pieces.size() && k < newColumns; ++p) {
                if (!all_ && p < request_.dataType.size() &&
                    request_.dataType[p].toLower() == QLatin1Char('n'))
                    continue;
                if (!setCell(pieces[p], base + k, row, errorText))
                    return false;
                ++k;
            }
            if (!lineDone(row, int(lines.size())))
                return false;
        }
        return true;
    }

    MatrixField& matrix() { return matrix_; }
    std::optional<MatrixField>& imaginary() { return imag_; }

private:
    // Columns up to count, every column padded with 0 to rows values.
    static void widen(MatrixField& m, int count, int rows, const QString& header)
    {
        while (m.columnCount() < count)
            m.columns.push_back(FieldColumn{header, {}});
        for (FieldColumn& c : m.columns)
            c.values.resize(size_t(rows), 0.0);
    }

    bool setCell(QString piece, int column, int row, QString& errorText)
    {
        if (!decimal_.isEmpty())
            piece.replace(decimal_, QStringLiteral("."), Qt::CaseInsensitive);
        double re = 0.0;
        double im = 0.0;
        if (matrixvalue::isNumeric(piece)) {
            re = matrixvalue::readNumber(piece);
        } else if (!piece.trimmed().isEmpty()) {
            const std::optional<CellValue> v = evaluate_(piece, errorText);
            if (!v)
                return false;
            re = v->re;
            im = v->im;
        }
        matrix_.columns[size_t(column)].values[size_t(row)] = re;
        if (im != 0.0 && !imag_)
            imag_ = modMathMatrix::zeroedMatrix(u"1", matrix_);
        if (imag_)
            imag_->columns[size_t(column)].values[size_t(row)] = im;
        return true;
    }

    const PieceEvaluator& evaluate_;
    const ImportRequest& request_;
    QString decimal_;
    QString separator_;
    bool all_;
    MatrixField matrix_;
    std::optional<MatrixField> imag_;
};

} // namespace

QString separatorFromName(const QString& name)
{
    static const struct {
        const char* name;
        const char* text;
    } kNames[] = {{"point", "."}, {"comma", ","},  {"semicolon", ";"},
                  {"tab", "\t"},  {"space", " "}, {"newline", "\r\n"}};
    for (const auto& n : kNames)
        if (name.trimmed().compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(n.text);
    return name;
}

ImportResult importData(MatrixStore& store, DataExchangeHost* host, ProgressDisplay* progress,
                        const PieceEvaluator& evaluate, const ImportRequest& request)
{
    ImportResult result;
    const QString separator = separatorFromName(request.separator);
    const QString decimal = separatorFromName(request.decimalSign);
    const QString file = request.file.trimmed();

    std::vector<Source> sources;
    QString folder;
    if (file == QLatin1String("#")) {
        sources.push_back({file, file});
    } else if (!file.isEmpty() && QFileInfo(file).isFile()) {
        sources.push_back({file, file});
    } else {
        const QStringList chosen = host ? host->chooseOpenFiles(ComBas::resText(kImportTitle),
                                                                ComBas::readSetting(kLastDataFile))
                                        : QStringList();
        if (chosen.isEmpty()) {
            result.errorText = ComBas::resText(kCanceled);
            return result;
        }
        ComBas::writeSetting(kLastDataFile, chosen.first());
        folder = ComBas::getFilePath(chosen.first());
        for (const QString& path : chosen)
            sources.push_back({path, ComBas::getFileName(path)});
    }

    keystate::escapePoller().escapePressed(); // only a press from now on counts
    qint64 t0 = keystate::clock().nowMs();
    const int id = store.createNewTempMatrix();
    Importer importer(evaluate, request, decimal, separator);
    bool canceled = false;
    const auto lineDone = [&](int line, int count) {
        const qint64 now = keystate::clock().nowMs();
        if (now - t0 <= kTestIntervalMs)
            return true;
        if (keystate::escapePoller().escapePressed()) {
            canceled = true;
            return false;
        }
        t0 = now;
        if (progress) {
            const double share = count > 1 ? double(line) / double(count - 1) : 1.0;
            progress->showProgress(QString::number(std::nearbyint(30.0 + 70.0 * share)), 1, false);
        }
        return true;
    };

    bool stopped = false;
    for (size_t i = 0; i < sources.size() && !stopped; ++i) {
        const Source& source = sources[i];
        if (progress) {
            progress->showProgress(QString(), 0, true);
            // The header may be empty, which would leave its placeholder standing.
            progress->showProgress(ComBas::resText(kImportingText,
                                                   {QString::number(i + 1),
                                                    QString::number(sources.size())})
                                       .replace(QStringLiteral("%3#&!"), source.header),
                                   1, false);
        }
        const QStringList lines =
            source.path == QLatin1String("#")
                ? clipboardLines(host ? host->clipboardText() : QString())
                : fileLines(source.path, request.headerLines, decimal);
        if (lines.isEmpty()) {
            result.errorText = ComBas::resText(kNoData);
            continue;
        }
        importer.matrix().source = folder;
        stopped = !importer.addSource(source, lines, result.errorText, lineDone);
    }
    if (progress) {
        progress->clearHint();
        progress->showProgress(QString(), 0, true);
    }
    if (canceled)
        result.errorText = ComBas::resText(kCanceled);
    if (stopped)
        return result;
    store.storeMatrix(id, importer.matrix(), false, QString());
    result.id = id;
    if (importer.imaginary())
        result.imagId = store.storeMatrix(store.createNewTempMatrix(), *importer.imaginary(),
                                          false, QString());
    return result;
}

QString exportData(MatrixStore& store, DataExchangeHost* host, MatrixTextForm& textForm,
                   const ExportRequest& request)
{
    const QString separator = separatorFromName(request.separator);
    const QString decimal = separatorFromName(request.decimalSign);
    const QString format =
        request.numberFormat.trimmed().compare(QLatin1String("default"), Qt::CaseInsensitive) == 0
            ? ComBas::numberDisplay().numberFormat
            : request.numberFormat;
    QString text;
    if (request.isMatrix) {
        const int id = matrixvalue::toWholeNumber(request.value);
        const int imagId = matrixvalue::toWholeNumber(request.imagPart);
        // A temporary imaginary part is named so that the text form takes it.
        if (imagId >= MatrixStore::kFirstTempId)
            store.mutableField(imagId).name = QString::number(imagId);
        text = textForm.matrixToText(store.getMatrix(id, imagId), separator, false, false, false,
                                     false, 0, format);
    } else {
        text = ComBas::formatComplex(request.value, request.imagPart, format);
    }
    text.replace(ComBas::numberDisplay().displayDecimal, decimal, Qt::CaseInsensitive);

    const QString file = request.file.trimmed();
    if (file == QLatin1String("#")) {
        if (host)
            host->setClipboardText(text);
        return {};
    }
    QString path = file;
    if (path.isEmpty()) {
        path = host ? host->chooseSaveFile(ComBas::resText(kExportTitle), lastSavePath())
                    : QString();
        if (path.isEmpty())
            return ComBas::resText(kCanceled);
        lastSavePath() = path;
    }
    if (!atomicwrite::writeFile(path, ansi::encodePlainText(text)))
        return ComBas::resText(kWriteFailed, ComBas::rtfEscape(path));
    return {};
}

QString editText(MatrixStore& store, MatrixTextForm& textForm, int id)
{
    return textForm.matrixToText(store.getMatrix(id), QStringLiteral("\t"), false, false, false,
                                 false, 0, QString());
}
