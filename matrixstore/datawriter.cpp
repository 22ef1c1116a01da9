// save(): a matrix or a number as text, into a file row by row or onto the clipboard.

#include "matrixstore/dataexchange.h"
#include "matrixstore/datawriter.h"

#include "matrixstore/numbervalue.h"
#include "matrixstore/plaindisplay.h"
#include "platform/core/atomicwrite.h"
#include "platform/core/keystate.h"
#include "services/numberformat.h"
#include "services/readfailure.h"
#include "services/rtfescape.h"
#include "services/texts.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>

using dataexchange_detail::argumentCharacter;

namespace {

constexpr int kExportTitle = 1952; // "Daten/Matrix speichern/exportieren"
constexpr int kCanceled = 3956;    // "Berechnung unterbrochen"
constexpr int kWriteFailed = 3459; // the file could not be written
constexpr int kWriteFailedWhy = 3782; // the same, and the system's reason
constexpr int kNotWritten = 3501;  // the file was not written, and why
constexpr int kBadFormat = 3433;   // no number format of save
constexpr qsizetype kFlushBytes = 1 << 18;
constexpr int kPollCells = 1024;   // Escape is polled after this many cells
constexpr int kMaxDigits = 17;     // all a double holds
constexpr int kTieDigits = 15;     // the digits of the display, where a half is rounded up
const QString kExactFormat = QStringLiteral("exact");

// The last file of the save dialog, while the program runs.
QString& lastSavePath()
{
    static QString path;
    return path;
}

// A pattern of save: digits 0 and #, one decimal point, and an exponent E+ or E- (e too) with
// digits.
bool isNumberPattern(const QString& format)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[0#]*(\.[0#]*)?([eE][-+][0#]+)?$)"));
    static const QRegularExpression digit(QStringLiteral("[0#]"));
    return format.contains(digit) && pattern.match(format).hasMatch();
}

// The shortest text that reads back as the same double.
QString exactText(double x)
{
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
    return QString::fromLatin1(buffer, end - buffer);
}

// A pattern taken apart: the places before and after the point, those of them that are always
// written (0), and the exponent.
struct NumberPattern {
    int intPlaces = 0;     // 0 and # before the point
    int intZeros = 0;      // 0 before the point: integer digits always written
    int decimals = 0;      // places after the point
    int fixedDecimals = 0; // of them the 0 before the first #
    bool exponent = false;
    char letter = 'E';
    bool plusSign = false; // E+ writes the sign always, E- only a minus
    int exponentZeros = 0;

    explicit NumberPattern(const QString& p)
    {
        qsizetype e = p.indexOf(u'E', 0, Qt::CaseInsensitive);
        const QString mantissa = e < 0 ? p : p.left(e);
        const qsizetype point = mantissa.indexOf(u'.');
        const QString whole = point < 0 ? mantissa : mantissa.left(point);
        const QString fraction = point < 0 ? QString() : mantissa.mid(point + 1);
        intPlaces = int(whole.size());
        intZeros = int(whole.count(u'0'));
        decimals = int(fraction.size());
        const qsizetype hash = fraction.indexOf(u'#');
        fixedDecimals = hash < 0 ? decimals : int(hash);
        if (e >= 0) {
            exponent = true;
            letter = char(p[e].unicode());
            plusSign = p[e + 1] == u'+';
            exponentZeros = int(p.mid(e + 2).count(u'0'));
        }
    }
};

// The digits of to_chars's scientific form "d.ddde±x" in [begin, end), and its exponent.
void readScientific(const char* begin, const char* end, std::string& digits, int& exponent)
{
    digits.clear();
    const char* p = begin;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
}

// The shortest digits of |x| that read back as x, and the decimal exponent of the first one.
void shortestDigits(double x, std::string& digits, int& exponent)
{
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::scientific);
    readScientific(buffer, end, digits, exponent);
}

// The shortest digits cut to `keep` digits, a half rounded away from zero as the display rounds
// it (0.125 to two places is 0.13, 2.5 to none 3, 2.675 to two 2.68). Used for shortest digits
// of at most kTieDigits, as the display holds them; where these are no half, this is the
// rounding of the binary value itself. keep <= 0 rounds to the place before the first digit
// ("0" or "1" one place up).
void roundShortest(std::string& digits, int& exponent, int keep)
{
    if (keep < 0 || (keep == 0 && digits[0] < '5')) {
        digits = "0";
        return;
    }
    if (keep == 0) {
        digits = "1";
        ++exponent;
        return;
    }
    const bool up = digits[size_t(keep)] >= '5';
    digits.resize(size_t(keep));
    if (!up)
        return;
    long i = keep - 1;
    while (i >= 0 && digits[size_t(i)] == '9')
        digits[size_t(i--)] = '0';
    if (i < 0) {
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++exponent;
    } else {
        ++digits[size_t(i)];
    }
}

// "d.ddde±x" of x with the given significant digits, rounded once: the digits and the exponent.
void scientific(double x, int digits, std::string& mantissa, int& exponent)
{
    if (digits < kTieDigits) { // more digits than the display holds are the binary value's
        shortestDigits(x, mantissa, exponent);
        if (int(mantissa.size()) > digits && int(mantissa.size()) <= kTieDigits) {
            roundShortest(mantissa, exponent, digits);
            return;
        }
    }
    // More places than the shortest digits: the binary value's own digits, up to 17.
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x),
                                         std::chars_format::scientific, digits - 1);
    readScientific(buffer, end, mantissa, exponent);
}

// Trailing zeros of the optional places go, down to `keep` places; a bare point goes too.
void dropOptionalZeros(std::string& fraction, size_t keep)
{
    while (fraction.size() > keep && fraction.back() == '0')
        fraction.pop_back();
}

std::string patternText(double x, const NumberPattern& pattern)
{
    if (!std::isfinite(x)) {
        char buffer[8];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
        return std::string(buffer, end);
    }
    std::string whole;
    std::string fraction;
    std::string exponentText;
    if (pattern.exponent) {
        const int places = std::clamp(pattern.intPlaces, 1, kMaxDigits);
        const int digits = std::clamp(places + pattern.decimals, 1, kMaxDigits);
        std::string mantissa;
        int exponent = 0;
        scientific(x, digits, mantissa, exponent);
        whole = mantissa.substr(0, size_t(places));
        whole.resize(size_t(places), '0');
        fraction = mantissa.size() > size_t(places) ? mantissa.substr(size_t(places)) : std::string();
        dropOptionalZeros(fraction, size_t(std::min(pattern.fixedDecimals, int(fraction.size()))));
        if (x != 0.0)
            exponent -= places - 1;
        else
            exponent = 0;
        // An exponent of 0 in one digit is left out, as the results show it.
        if (exponent != 0 || pattern.exponentZeros > 1) {
            exponentText += pattern.letter;
            if (exponent < 0)
                exponentText += '-';
            else if (pattern.plusSign)
                exponentText += '+';
            std::string e = std::to_string(std::abs(exponent));
            if (int(e.size()) < pattern.exponentZeros)
                e.insert(0, size_t(pattern.exponentZeros) - e.size(), '0');
            exponentText += e;
        }
    } else {
        // The places asked for, as far as 17 significant digits reach.
        int decimals = pattern.decimals;
        int order = 0;
        std::string mantissa;
        if (x != 0.0) {
            scientific(x, kMaxDigits, mantissa, order);
            decimals = std::min(decimals, kMaxDigits - 1 - order);
        }
        std::string shortest;
        int first = 0;
        if (x != 0.0)
            shortestDigits(x, shortest, first);
        if (x != 0.0 && decimals >= 0 && first + 1 + decimals < int(shortest.size()) &&
            int(shortest.size()) <= kTieDigits) {
            // Fewer places than the shortest digits: rounded there as the display rounds.
            roundShortest(shortest, first, first + 1 + decimals);
            if (shortest == "0") {
                whole = "0";
            } else if (first >= 0) {
                whole = shortest.substr(0, std::min(shortest.size(), size_t(first) + 1));
                whole.resize(size_t(first) + 1, '0');
            } else {
                whole = "0";
            }
            for (int k = 1; k <= decimals; ++k) {
                const long at = long(first) + k;
                fraction += shortest != "0" && at >= 0 && at < long(shortest.size())
                                ? shortest[size_t(at)]
                                : '0';
            }
        } else if (decimals >= 0) {
            std::string text(size_t(400 + std::max(decimals, 0)), '\0');
            const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(),
                                                 std::fabs(x), std::chars_format::fixed, decimals);
            text.resize(size_t(end - text.data()));
            const size_t point = text.find('.');
            whole = text.substr(0, point);
            if (point != std::string::npos)
                fraction = text.substr(point + 1);
        } else {
            // More integer digits than a double holds: its 17 digits, then zeros.
            whole = mantissa + std::string(size_t(order - (kMaxDigits - 1)), '0');
        }
        dropOptionalZeros(fraction,
                          size_t(std::clamp(pattern.fixedDecimals, 0, int(fraction.size()))));
        if (whole == "0" && pattern.intZeros == 0)
            whole.clear();
        if (int(whole.size()) < pattern.intZeros)
            whole.insert(0, size_t(pattern.intZeros) - whole.size(), '0');
    }
    std::string text;
    const bool nonZero = std::any_of(whole.begin(), whole.end(), [](char c) { return c > '0'; }) ||
                         std::any_of(fraction.begin(), fraction.end(), [](char c) { return c > '0'; });
    if (std::signbit(x) && nonZero)
        text += '-';
    text += whole;
    if (!fraction.empty())
        text += '.' + fraction;
    return text + exponentText;
}

// A number's text that reads back beyond the range of a double (1.798E+308 of the largest
// double rounded up): the same places with the digits cut toward zero instead. Any other text
// as it is.
QString withinRange(QString text, double x, QChar decimal)
{
    if (!std::isfinite(x) || std::fabs(x) < 1e307)
        return text;
    const qsizetype e = std::max(text.indexOf(u'e'), text.indexOf(u'E'));
    if (e < 0)
        return text;
    QByteArray plain = text.toLatin1();
    plain.replace(decimal.toLatin1(), '.');
    double back = 0.0;
    const char* begin = plain.constData() + (plain.startsWith(' ') ? 1 : 0);
    const auto [ptr, ec] = std::from_chars(begin, plain.constData() + plain.size(), back);
    if (ec != std::errc::result_out_of_range || plain.contains("e-") || plain.contains("E-"))
        return text;
    // The digits of x itself, as many as the text shows.
    char buffer[64];
    const auto [end, ec2] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x),
                                          std::chars_format::scientific, 16);
    std::string digits;
    for (const char* p = buffer; p < end && *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    size_t next = 0;
    for (qsizetype i = 0; i < e; ++i)
        if (text[i].isDigit())
            text[i] = QLatin1Char(next < digits.size() ? digits[next++] : '0');
    return text;
}

// How save() writes one number: "exact", the configured format, or a pattern as given; the
// decimal mark is the decimal sign.
class CellWriter {
public:
    CellWriter(const QString& format, QString decimal) : decimal_(std::move(decimal))
    {
        const QString trimmed = format.trimmed();
        exact_ = trimmed.compare(kExactFormat, Qt::CaseInsensitive) == 0;
        const bool byDefault = trimmed.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0;
        if (!exact_ && !byDefault)
            pattern_.emplace(trimmed);
        format_ = byDefault ? ComBas::numberDisplay().numberFormat : trimmed;
        if (byDefault && decimal_.size() == 1)
            display_ = PlainDisplayPattern::of(format_);
        autoExponent_ = ComBas::numberDisplay().autoExponent;
    }

    QString number(double x) const { return withinRange(text(x), x, decimal_.size() == 1 ? decimal_[0] : QChar(u'.')); }

private:
    QString text(double x) const
    {
        if (exact_)
            return exactText(x).replace(QLatin1Char('.'), decimal_);
        if (display_ && std::isfinite(x) && (!autoExponent_ || display_->fits(x))) {
            QString text = display_->text(x, decimal_[0]);
            return text.isEmpty() ? QStringLiteral("0") : text;
        }
        QString text = pattern_ ? QString::fromStdString(patternText(x, *pattern_))
                                : ComBas::formatNumber(x, format_);
        // A pattern without a place for the digits shown ("#" for 0.3) writes 0.
        if (!std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            text = QStringLiteral("0");
        return text.replace(pattern_ ? QChar(u'.') : ComBas::numberDisplay().displayDecimal,
                            decimal_);
    }

public:
    // re + i·im; a matrix cell shows its real part always and a blank before one without a minus.
    QString complex(double re, double im, bool matrixCell) const
    {
        QString text;
        if (matrixCell || re != 0.0 || im == 0.0)
            text += number(re);
        // The blank stands where no minus does: -0.00001 written as 0 gets one too.
        if (matrixCell && !text.startsWith(u'-'))
            text.prepend(QLatin1Char(' '));
        if (matrixCell ? hasImag_ : im != 0.0) {
            text += im >= 0 ? QStringLiteral(" + i") : QStringLiteral(" - i");
            text += QChar(0x00B7) + number(std::fabs(im));
        }
        return text;
    }

    bool hasImag_ = false;
    bool quoteAll_ = false;

private:
    QString decimal_;
    QString format_;
    std::optional<NumberPattern> pattern_;
    std::optional<PlainDisplayPattern> display_; // the configured format, written directly
    bool autoExponent_ = false;
    bool exact_ = false;
};

// A cell in double quotes when it holds the separator or a quote, and always when the separator
// is the decimal sign: load tells unquoted cells apart only where no two stand side by side.
QString csvCell(QString cell, const QString& separator, bool always = false)
{
    if (!always && !cell.trimmed().contains(separator, Qt::CaseInsensitive) &&
        !cell.contains(u'"') && !cell.contains(u'\r') && !cell.contains(u'\n'))
        return cell;
    cell.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + cell + u'"';
}

// The rows of a matrix as text, one at a time.
class MatrixRows {
public:
    MatrixRows(const MatrixField& matrix, const MatrixField* imag, const CellWriter& writer,
               const QString& separator)
        : matrix_(matrix), imag_(imag), writer_(writer), separator_(separator)
    {
    }
    int count() const { return matrix_.rowCount(); }
    // Row i appended to text, without a line break; false when Escape (or an end request)
    // stopped it.
    bool append(int i, QString& text)
    {
        const int cols = matrix_.columnCount();
        for (int j = 0; j < cols; ++j) {
            if (++cells_ % kPollCells == 0 && keystate::escapePoller().escapePressed())
                return false;
            if (j > 0)
                text += separator_;
            const double im = imag_ ? imag_->columns[size_t(j)].values[size_t(i)] : 0.0;
            text += csvCell(writer_.complex(matrix_.columns[size_t(j)].values[size_t(i)], im, true),
                            separator_, writer_.quoteAll_);
        }
        return true;
    }

private:
    const MatrixField& matrix_;
    const MatrixField* imag_;
    const CellWriter& writer_;
    const QString& separator_;
    qint64 cells_ = 0;
};

// The imaginary-part matrix of a save or a view: absent, or as many cells as the real one.
const MatrixField* imaginaryOf(const MatrixStore& store, int imagId, const MatrixField& matrix)
{
    if (imagId <= 0 || !store.isValidId(imagId))
        return nullptr;
    const MatrixField& imag = store.field(imagId);
    if (imag.columnCount() != matrix.columnCount() || imag.rowCount() != matrix.rowCount())
        return nullptr;
    return &imag;
}

} // namespace

QString exportData(MatrixStore& store, DataExchangeHost* host, const ExportRequest& request)
{
    QString error;
    const std::optional<QString> separator = argumentCharacter(request.separator, "tab", error);
    const std::optional<QString> decimal =
        separator ? argumentCharacter(request.decimalSign, "point", error) : std::nullopt;
    if (!separator || !decimal)
        return error;
    const QString format = request.numberFormat.trimmed();
    if (format.compare(QLatin1String("default"), Qt::CaseInsensitive) != 0 &&
        format.compare(kExactFormat, Qt::CaseInsensitive) != 0 && !isNumberPattern(format))
        return ComBas::resText(kBadFormat, ComBas::rtfEscape(format));
    CellWriter writer(format, *decimal);
    writer.quoteAll_ = *decimal == *separator;

    std::optional<MatrixRows> rows;
    QString number;
    if (request.isMatrix) {
        const MatrixField& matrix = store.field(matrixvalue::toWholeNumber(request.value));
        const MatrixField* imag =
            imaginaryOf(store, matrixvalue::toWholeNumber(request.imagPart), matrix);
        writer.hasImag_ = imag != nullptr;
        rows.emplace(matrix, imag, writer, *separator);
    } else {
        number = csvCell(writer.complex(request.value, request.imagPart, false), *separator);
    }

    const QString file = fileNameOf(request.file);
    if (request.file.trimmed() == QLatin1String("#")) {
        if (!host)
            return {};
        if (!rows) {
            host->setClipboardText(number);
            return {};
        }
        QString text;
        for (int i = 0; i < rows->count(); ++i) {
            if (i > 0)
                text += QStringLiteral("\r\n");
            if (!rows->append(i, text))
                return ComBas::resText(kCanceled);
        }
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
    // Row by row: the text is never held whole. A stopped save leaves the file as it was.
    atomicwrite::Writer out(path);
    const auto failed = [&path](const atomicwrite::Result& result) {
        if (result.notAFile)
            return ComBas::resText(kNotWritten, {ComBas::rtfEscape(path), ComBas::writeFailureText(result)});
        if (result.systemText.isEmpty())
            return ComBas::resText(kWriteFailed, ComBas::rtfEscape(path));
        return ComBas::resText(kWriteFailedWhy, {ComBas::rtfEscape(path),
                                                 ComBas::rtfEscape(result.systemText)});
    };
    if (!out.ok())
        return failed(out.commit());
    if (rows) {
        // Both buffers keep their room from row to row: clear() would give it back.
        QString row;
        QByteArray bytes;
        bytes.reserve(kFlushBytes + 4096);
        for (int i = 0; i < rows->count(); ++i) {
            row.truncate(0);
            if (i > 0)
                row += QStringLiteral("\r\n");
            if (!rows->append(i, row))
                return ComBas::resText(kCanceled);
            bytes += row.toUtf8();
            if (bytes.size() >= kFlushBytes) {
                out.write(bytes);
                bytes.truncate(0);
            }
        }
        out.write(bytes);
    } else {
        out.write(number.toUtf8());
    }
    if (const atomicwrite::Result written = out.commit(); !written)
        return failed(written);
    return {};
}

std::optional<QString> exactViewText(const MatrixStore& store, int id)
{
    const MatrixField& matrix = store.field(id);
    const QString tab = QStringLiteral("\t");
    CellWriter cells(kExactFormat, QStringLiteral("."));
    const MatrixField* imag = imaginaryOf(store, matrix.imagIndex, matrix);
    cells.hasImag_ = imag != nullptr;
    MatrixRows rows(matrix, imag, cells, tab);
    QString text;
    for (int i = 0; i < rows.count(); ++i) {
        if (i > 0)
            text += QStringLiteral("\r\n");
        if (!rows.append(i, text))
            return std::nullopt;
    }
    return text;
}

bool spreadsheetRows(const MatrixStore& store, int id, const std::function<void(QByteArrayView)>& write)
{
    const MatrixField& matrix = store.field(id);
    // The sheet's decimal sign, and the separator a spreadsheet of that language opens.
    const bool comma = ComBas::numberDisplay().decimalMode == 1;
    const QString decimal = comma ? QStringLiteral(",") : QStringLiteral(".");
    const QString separator = comma ? QStringLiteral(";") : QStringLiteral(",");
    CellWriter cells(kExactFormat, decimal);
    const MatrixField* imag = imaginaryOf(store, matrix.imagIndex, matrix);
    cells.hasImag_ = imag != nullptr;
    const int rows = matrix.rowCount();
    const int cols = matrix.columnCount();
    QByteArray bytes;
    bytes.reserve(kFlushBytes + 4096);
    qint64 done = 0;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            if (++done % kPollCells == 0 && keystate::escapePoller().escapePressed())
                return false;
            if (j > 0)
                bytes += separator.toLatin1();
            const double re = matrix.columns[size_t(j)].values[size_t(i)];
            if (!imag) {
                char buffer[32];
                const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, re);
                if (comma)
                    std::replace(buffer, end, '.', ',');
                bytes.append(buffer, end - buffer);
                continue;
            }
            const QString cell =
                cells.complex(re, imag->columns[size_t(j)].values[size_t(i)], true).trimmed();
            bytes += csvCell(cell, separator).toUtf8();
        }
        bytes += '\n';
        if (bytes.size() >= kFlushBytes) {
            write(bytes);
            bytes.truncate(0);
        }
    }
    write(bytes);
    return true;
}
