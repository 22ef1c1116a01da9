#include "matrixstore/matrixtext.h"

#include "math/seriesfunctions.h"
#include "matrixstore/matrixstore.h"
#include "matrixstore/plaindisplay.h"
#include "platform/core/keystate.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/progress.h"
#include "services/texts.h"

#include <cmath>
#include <functional>

namespace {

constexpr int kMatrixText = 1372;   // "Matrix"
constexpr int kRowText = 1373;      // "Zeile "
constexpr int kDataTypeText = 1375; // "Datentyp"
constexpr qint64 kTestIntervalMs = 500;  // between two progress steps
constexpr qint64 kEscapeIntervalMs = 50; // between two looks at Escape

const QString kCrLf = QStringLiteral("\r\n");
const QString kMiddleDot = QStringLiteral("\u00B7");

// The imaginary parts, when they belong to the matrix: a named record of the same size.
const MatrixField* imaginaryOf(const MatrixStore& store, const MatrixField& m)
{
    if (m.imagIndex <= 0 || !store.isValidId(m.imagIndex))
        return nullptr;
    const MatrixField& imag = store.field(m.imagIndex);
    if (imag.name.isEmpty() || imag.rowCount() != m.rowCount() ||
        imag.columnCount() != m.columnCount())
        return nullptr;
    return &imag;
}

// Whole numbers up to this magnitude show every digit without a factor.
constexpr double kWholeLimit = 1e15;

// True when a cell text shows no digit but 0.
bool showsZero(QStringView text)
{
    for (const QChar c : text) {
        if (c == u'e' || c == u'E') break;
        if (c >= u'1' && c <= u'9') return false;
    }
    return true;
}

// True when a value shows as a whole number in the cell format, without a factor: no digit but
// 0 behind the decimal mark and no exponent. The digits shown decide, so 33.99999999999997
// shows as 34.
bool showsWhole(double x, const QString& cellFormat)
{
    if (!(std::fabs(x) < kWholeLimit))
        return false;
    if (x == std::trunc(x))
        return true;
    const QString text = ComBas::formatNumber(x, cellFormat, false, true);
    if (showsZero(text))
        return false; // a value that the format hides
    const QChar mark = ComBas::numberDisplay().displayDecimal;
    bool fraction = false;
    for (const QChar c : text) {
        if (c == u'e' || c == u'E')
            return false;
        if (c == mark)
            fraction = true;
        else if (fraction && c.isDigit() && c != u'0')
            return false;
    }
    return true;
}

// The digits of a cell text before any exponent, leading and trailing zeros included.
int digitCount(const QString& text)
{
    int n = 0;
    for (const QChar c : text) {
        if (c == u'e' || c == u'E') break;
        if (c.isDigit()) ++n;
    }
    return n;
}

// True when the factor f writes x with fewer digits than the plain cell, or shows a value that
// the plain cell hides: 4000 is 4 under 1000, while 72 under 10 is 7.2 and saves nothing.
bool factorSavesDigits(double x, double f, const QString& cellFormat)
{
    if (x == 0.0) return false;
    const QString plain = ComBas::formatNumber(x, cellFormat, false, true);
    const QString scaled = ComBas::formatNumber(x / f, cellFormat, false, true);
    if (showsZero(plain)) return !showsZero(scaled);
    return digitCount(scaled) < digitCount(plain);
}

// The power of ten that the cells are shown in: from the largest magnitude of the real and
// imaginary parts; none when every part shows as a whole number without it, and none when it
// shortens no cell.
// How many cells a scan of the whole matrix looks at between two Escape tests.
constexpr int kCellsBetweenTests = 4096;

// stopNow is asked every few thousand cells; when it says so the scan ends (factor 1).
double commonFactorOf(const MatrixField& m, const MatrixField* imag, const QString& cellFormat,
                      const std::function<bool()>& stopNow, bool& stopped)
{
    double largest = 0.0;
    bool whole = true;
    int untested = 0;
    const auto scan = [&](const MatrixField& field) {
        for (const FieldColumn& column : field.columns)
            for (double x : column.values) {
                const double a = std::fabs(x);
                if (a > largest) largest = a;
                if (whole && !showsWhole(x, cellFormat)) whole = false;
                if (++untested == kCellsBetweenTests) {
                    untested = 0;
                    if ((stopped = stopNow()))
                        return;
                }
            }
    };
    scan(m);
    if (imag && !stopped) scan(*imag);
    if (stopped || whole || !(largest > 0.0) || !std::isfinite(largest)) return 1.0;
    const double o = modMathSpecialFuncs::ord(largest);
    if (std::fabs(o) <= 1)
        return 1.0;
    const double f = std::pow(10.0, o > 0 ? o - 1 : o + 1);
    const auto saves = [&](const MatrixField& field) {
        for (const FieldColumn& column : field.columns)
            for (double x : column.values) {
                if (factorSavesDigits(x, f, cellFormat)) return true;
                if (++untested == kCellsBetweenTests) {
                    untested = 0;
                    if ((stopped = stopNow()))
                        return false;
                }
            }
        return false;
    };
    const bool saved = saves(m) || (imag && !stopped && saves(*imag));
    return saved && !stopped ? f : 1.0;
}

// The zeros between the decimal mark and the first other digit: 2 in "0.0025", 0 in "0.5" and
// in "12.05".
int leadingZeros(const QString& text)
{
    const QChar mark = ComBas::numberDisplay().displayDecimal;
    int zeros = 0;
    bool fraction = false;
    for (const QChar c : text) {
        if (c == u'e' || c == u'E')
            break;
        if (c == mark) {
            fraction = true;
        } else if (c >= u'1' && c <= u'9') {
            return zeros;
        } else if (c == u'0' && fraction) {
            ++zeros;
        }
    }
    return 0;
}

// True when the factor f makes the cells shorter as a whole and writes no cell with zeros after
// the decimal mark where the number format shows digits: 4000 beside 2.5 is no 1000 · 4 and
// 0.0025, and a gain of 9.26 beside a frequency of 1000000 no 0.00000926.
bool factorReads(const MatrixField& m, const MatrixField* imag, double f, const QString& format,
                 const QString& cellFormat, const std::function<bool()>& stopNow, bool& stopped)
{
    qint64 plainLength = 0;
    qint64 scaledLength = 0;
    int untested = 0;
    const auto cells = [&](const MatrixField& field) {
        for (const FieldColumn& column : field.columns)
            for (double x : column.values) {
                if (++untested == kCellsBetweenTests) {
                    untested = 0;
                    if ((stopped = stopNow()))
                        return false;
                }
                const QString plain = ComBas::formatNumber(std::fabs(x), format, true);
                const QString scaled = ComBas::formatNumber(std::fabs(x) / f, cellFormat, false, true);
                if (x != 0.0 && leadingZeros(scaled) > leadingZeros(plain))
                    return false;
                plainLength += plain.size();
                scaledLength += scaled.size();
            }
        return true;
    };
    return cells(m) && (!imag || cells(*imag)) && scaledLength < plainLength;
}

// The significant digits a cell text shows: from its first to its last non-zero digit, the
// exponent left out ("0.00000016" 2, "1000" 1, "1.05E-3" 3).
int shownDigits(QStringView text)
{
    int shown = 0;
    int zeros = 0; // the zeros since the last non-zero digit
    for (const QChar c : text) {
        if (c == u'e' || c == u'E') break;
        if (c == u'0') {
            ++zeros;
        } else if (c > u'0' && c <= u'9') {
            shown += (shown > 0 ? zeros : 0) + 1;
            zeros = 0;
        }
    }
    return shown;
}


// The progress of a long run, at most every half second, and its Escape test, every few
// hundredths of a second: a press stops the text at once, and the window answers meanwhile.
class Interruption {
public:
    Interruption(ProgressDisplay* progress, qint64 cells) : progress_(progress), cells_(cells)
    {
        keystate::escapePoller().escapePressed(); // only a press from now on counts
        t0_ = keystate::clock().nowMs();
        polled_ = t0_ - kEscapeIntervalMs; // a key held down stops the text at its first test
    }
    ~Interruption()
    {
        if (announced_ && progress_) {
            progress_->clearHint();
            progress_->showProgress(QString(), 0, true);
        }
    }
    // True when Escape stops the run.
    bool stop(qint64 cellsDone)
    {
        const qint64 now = keystate::clock().nowMs();
        if (now - polled_ < kEscapeIntervalMs)
            return false;
        polled_ = now;
        if (keystate::escapePoller().escapePressed())
            return true;
        if (now - t0_ <= kTestIntervalMs)
            return false;
        t0_ = now;
        if (!progress_)
            return false;
        if (!announced_)
            progress_->showProgress(ComBas::resText(3364), 1, false);
        announced_ = true;
        const double percent = double(cellsDone) / double(cells_) * 100.0;
        progress_->showProgress(QString::number(std::nearbyint(percent)), 1, false);
        return false;
    }

private:
    ProgressDisplay* progress_;
    qint64 cells_;
    qint64 t0_ = 0;
    qint64 polled_ = 0;
    bool announced_ = false;
};

} // namespace

QString StoreMatrixText::matrixToText(const MatrixField& matrix, const QString& separator,
                                      bool rowLabels, bool commonFactor, bool showName,
                                      bool showSize, int maxIndex, const QString& formatText)
{
    QString text;
    appendMatrixText(text, matrix, separator, rowLabels, commonFactor, showName, showSize,
                     maxIndex, formatText);
    return text;
}

void StoreMatrixText::appendMatrixText(QString& text, const MatrixField& matrix,
                                       const QString& separator, bool rowLabels,
                                       bool commonFactor, bool showName, bool showSize,
                                       int maxIndex, const QString& formatText)
{
    stopped_ = false;
    const qsizetype start = text.size();
    const QString format =
        formatText.isEmpty() ? ComBas::numberDisplay().numberFormat : formatText;
    const int rows = matrix.rowCount();
    const int cols = matrix.columnCount();
    Interruption interruption(progress_, qint64(rows) * cols);

    QString head;
    if (showName)
        head = matrix.name.trimmed();
    if (showSize) {
        const QString size =
            store_.matrixCommand(QStringLiteral("getSizeString"), matrix.name).value.toString();
        const QString type = matrix.dataType.isEmpty() ? QStringLiteral("yy") : matrix.dataType;
        head += QLatin1Char('(') + size + QLatin1Char(' ') + ComBas::resText(kMatrixText) +
                QStringLiteral("; ") + ComBas::resText(kDataTypeText) + QStringLiteral(": ") +
                type + QLatin1Char(')');
    }
    if (maxIndex > 0 && (rows - 1 > maxIndex || cols - 1 > maxIndex)) {
        text += head;
        return;
    }

    const MatrixField* imag = imaginaryOf(store_, matrix);
    QString cellFormat = format;
    if (commonFactor) {
        const qsizetype e = format.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
        if (e >= 0)
            cellFormat = format.left(e);
    }
    // A single value reads as a number's result line does, never under a factor.
    const bool single = commonFactor && rows == 1 && cols == 1;
    // Escape stops the scans for a factor as it stops the cells: the head and "#" are written.
    bool stopped = false;
    const auto stopNow = [&interruption] { return interruption.stop(0); };
    double factor =
        commonFactor && !single ? commonFactorOf(matrix, imag, cellFormat, stopNow, stopped) : 1.0;
    // A factor that hides what the cells hold: each cell in the number format instead.
    const bool ownFormat =
        single || stopped ||
        (factor != 1.0 &&
         !factorReads(matrix, imag, factor, format, cellFormat, stopNow, stopped));
    if (ownFormat)
        factor = 1.0;

    // With the factor's plain cells a value can lose digits at its end (the millimetres of a
    // coordinate) or, far below the largest, all of them; the factor stands only where every
    // non-zero cell keeps every digit that it shows without it, else every cell shows in the
    // number format, without a factor.
    // Cells of a plain pattern are written directly, as formatNumber writes them.
    const auto& display = ComBas::numberDisplay();
    const std::optional<PlainDisplayPattern> plainCells = PlainDisplayPattern::of(cellFormat);
    const bool ownExponents = !commonFactor && display.autoExponent;
    const QChar mark = display.decimalMode == 1 ? u',' : u'.';
    // Appends the text of a cell, as formatNumber writes it.
    const auto appendCell = [&](double x) {
        if (plainCells && std::isfinite(x) && (!ownExponents || plainCells->fits(x)) &&
            plainCells->appendText(text, x, mark))
            return;
        text += ComBas::formatNumber(x, cellFormat, false, commonFactor);
    };
    const auto body = [&](double f, bool ownExponent) {
        // Appends the text of x, and notes a value that it hides.
        const auto number = [&](double x, bool& hidden) {
            const qsizetype at = text.size();
            if (ownExponent)
                text += ComBas::formatNumber(x, format, true);
            else
                appendCell(x / f);
            const QStringView cell = QStringView(text).sliced(at);
            if (x != 0.0 && !ownExponent && f != 1.0 && !hidden) {
                hidden = showsZero(cell) ||
                         shownDigits(cell) < shownDigits(ComBas::formatNumber(x, format, true));
            } else if (x != 0.0 && showsZero(cell)) {
                hidden = true;
            }
        };
        bool hidden = false;
        text.truncate(start);
        text += head;
        if (showName || showSize)
            text += QStringLiteral(" := ");
        if (f != 1.0)
            text += QLatin1Char(' ') + ComBas::formatNumber(f, format, true) + QLatin1Char(' ') +
                    kMiddleDot;
        if (f != 1.0 || showName || showSize)
            text += kCrLf;
        // Head and body in one buffer, sized once for cells of the usual length, with room
        // for the "#" of a stop and the line end that a caller adds.
        text.reserve(text.size() +
                     qsizetype(rows) * (qsizetype(cols) * (12 + separator.size()) + 2) + 4);
        for (int i = 0; i < rows && !stopped; ++i) {
            if (rowLabels)
                text += ComBas::resText(kRowText) + QString::number(i + 1) + separator;
            for (int j = 0; j < cols; ++j) {
                if (j > 0)
                    text += separator;
                const double re = matrix.columns[size_t(j)].values[size_t(i)];
                if (re >= 0)
                    text += QLatin1Char(' ');
                number(re, hidden);
                if (imag) {
                    const double im = imag->columns[size_t(j)].values[size_t(i)];
                    text += im >= 0 ? QLatin1String(" + ") : QLatin1String(" - ");
                    text += QLatin1Char('i');
                    text += kMiddleDot;
                    number(std::fabs(im), hidden);
                }
                // Never before a row's second cell, but a column of one cell a row is looked
                // at after each.
                if ((j > 0 || cols == 1) && interruption.stop(qint64(i) * cols + j + 1)) {
                    stopped = true;
                    break;
                }
            }
            if (!stopped && i + 1 < rows)
                text += kCrLf;
        }
        return !hidden;
    };
    if (ownFormat)
        body(1.0, true);
    else if (!body(factor, false) && commonFactor && !stopped)
        body(1.0, true);
    stopped_ = stopped;
    if (stopped)
        text += QLatin1Char('#');
}
