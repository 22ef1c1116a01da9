#include "matrixstore/datacell.h"

#include "matrixstore/numbervalue.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <string_view>

namespace datacell {
namespace {

constexpr char16_t kMinusSign = 0x2212;

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A grouping mark that is never a decimal sign: the apostrophe, typed or typeset (1'234.50).
bool isApostrophe(QChar c)
{
    return c == u'\'' || c == QChar(0x2019);
}

// A blank between groups of digits: plain, no-break, narrow no-break or thin.
bool isGroupBlank(QChar c)
{
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

// A character of a name: a digit after it belongs to the name (x1, &h1F).
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'&';
}

// Shapes that other programs write and a formula would read as another number: grouped digits
// or a second decimal mark, dates and month periods (2024-01, 12/2024), a lone sign, a cut
// exponent, a Fortran exponent without its letter (1.5-300), numbers side by side, a bare name,
// a comment line's first cell (# or %), numbers parted by pipes (1.5|2.25, which a formula reads
// as "or"), a ? where a code page lost a blank between groups of digits (1?234,5), an operator a
// typed line would drop at the start (*3, ?1,5 where a code page lost the minus), a number and a
// word after a blank (1 TRUE, 2 pi, 12.5 kg: no product), a label (Gain: 10), decimals that touch
// as a fixed-width file writes a minus in the gap (-152.803-965.305: no difference). The sign of an
// exponent belongs to it: "2e-3*4" is no cut exponent.
bool refusedShape(const QString& cell)
{
    static const QRegularExpression shapes(QStringLiteral(
        R"(\d[.,]\d*[.,]|[.,]\d+[.,]|\d,|,\d|\d+([-/])\d+\1\d|^\d{4}[-/]\d{1,2}$|^\d{1,2}[-/]\d{4}$|^[-+]?\d*\.\d+[-+]\d{3}$|^[-+]$|\d\.?[eEdD](?:[-+]|(?![-+]))(?![\w(])|[\d.]\s+[-+]?[\d.]|^[^\W\d]\w*$|^[#%]|^[-+]?(\d*\.)?\d+(\s*\|\s*[-+]?(\d*\.)?\d+)+$|^[-+]?\d{1,3}(\?\d{3})+(\.\d*)?$|^[*/\\^!&?|\x{00B0}]|\d\s+(?!i\b)[^\W\d]|^[^\W\d][\w ]*:(\s|$)|\d\.\d+-\d*\.\d)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return shapes.match(cell).hasMatch();
}

// What a number's grouping tells of the decimal sign: nothing, a reading the other sign shares
// as another number (1.234), or the sign itself (1.234,5; 1,234,567).
enum class GroupShape { None, Alike, Decided };

// A number whose digits a spreadsheet grouped (1.275,71 or 1.234 under the decimal comma,
// 1,275.71, 1,234,567 and 1,234 under the decimal point (1,234 and 1.234 alone read under both
// signs, as other numbers: shape tells); 1,23,456.78 as in India;
// 1'275.71 under the decimal point and 1'275,71 under the comma, the apostrophe typed or
// typeset; 1 234,5 by blanks; a first group of 0 is none): its text without the grouping
// marks. commaGroups: a quoted cell of a file split at commas, where 1,234 groups under the
// decimal point. Refused (nothing, and refused set): a number whose other mark breaks the
// grouping (1.5 or 1.23.4 under the decimal comma, 1'234,5 under the decimal point), and a
// month as a dotted period (01.2024). Any other cell: nothing.
std::optional<QString> ungrouped(QStringView cell, QChar decimal, bool& refused,
                                 bool commaGroups = false, GroupShape* shape = nullptr)
{
    refused = false;
    if (shape)
        *shape = GroupShape::None;
    // No number is that long: a whole line of another separator is the formula reading's to refuse.
    if ((decimal != u',' && decimal != u'.') || cell.size() > kLongestFormula)
        return std::nullopt;
    cell = cell.trimmed();
    // A month with its leading zero is no number under either sign; under the decimal comma the
    // point is no decimal mark, so M.YYYY is none either.
    const qsizetype n = cell.size();
    if ((n == 6 || n == 7) && cell[n - 5] == u'.') {
        static const QRegularExpression month(QStringLiteral(R"(^0[1-9]\.\d{4}$)"));
        static const QRegularExpression shortMonth(
            QStringLiteral(R"(^(0?[1-9]|1[0-2])\.\d{4}$)"));
        if (month.match(cell.toString()).hasMatch() ||
            (decimal == u',' && shortMonth.match(cell.toString()).hasMatch())) {
            refused = true;
            return std::nullopt;
        }
    }
    if (std::any_of(cell.begin(), cell.end(), isApostrophe)) {
        static const QRegularExpression byApostrophes(
            QStringLiteral(R"(^[-+\x{2212}]?[1-9]\d{0,2}(['\x{2019}]\d{3})+([.,]\d*)?$)"));
        const QString text = cell.toString();
        const qsizetype mark = std::max(text.lastIndexOf(u'.'), text.lastIndexOf(u','));
        if (byApostrophes.match(text).hasMatch() && (mark < 0 || text[mark] == decimal)) {
            QString plain = text;
            plain.remove(u'\'').remove(QChar(0x2019));
            return plain;
        }
        static const QRegularExpression apostropheShape(
            QStringLiteral(R"(^[-+\x{2212}]?\d[\d.,'\x{2019}]*$)"));
        refused = apostropheShape.match(text).hasMatch();
        return std::nullopt;
    }
    if (std::any_of(cell.begin(), cell.end(), isGroupBlank)) {
        // 1 234,5 and 1 234.5: a no-break, narrow no-break or thin space groups under both
        // decimal signs; a plain blank only under the decimal comma, since under the point
        // "100 200" is as likely two numbers of a file split by blanks.
        static const QRegularExpression byBlanks(QStringLiteral(
            R"(^[-+\x{2212}]?[1-9]\d{0,2}([ \x{00A0}\x{202F}\x{2009}]\d{3})+([.,]\d*)?$)"));
        const QString text = cell.toString();
        const qsizetype mark = std::max(text.lastIndexOf(u'.'), text.lastIndexOf(u','));
        const bool plainBlank = text.contains(u' ');
        if (byBlanks.match(text).hasMatch() && (mark < 0 || text[mark] == decimal) &&
            (!plainBlank || decimal == u',')) {
            QString plain = text;
            plain.removeIf(isGroupBlank);
            return plain;
        }
        static const QRegularExpression blankShape(
            QStringLiteral(R"(^[-+\x{2212}]?\d[\d.,]*([ \x{00A0}\x{202F}\x{2009}]\d[\d.,]*)+$)"));
        // Plain blanks between numbers are the formula's to refuse (numbers side by side).
        refused = !plainBlank && blankShape.match(text).hasMatch();
        return std::nullopt;
    }
    const QChar group = decimal == u',' ? u'.' : u',';
    if (!cell.contains(group))
        return std::nullopt;
    // One group mark before three digits is a decimal mark under the other sign: 1,234 and
    // 1.234 read under both, as other numbers.
    static const QRegularExpression oneGroup(QStringLiteral(R"(^[-+\x{2212}]?[1-9]\d{0,2}[.,]\d{3}$)"));
    if (oneGroup.match(cell.toString()).hasMatch()) {
        if (shape)
            *shape = GroupShape::Alike;
        return cell.toString().remove(group);
    }
    if (shape)
        *shape = GroupShape::Decided;
    // Commas also group as in India: the last three digits, then twos (1,23,45,678.90).
    if (commaGroups && decimal == u'.') {
        static const QRegularExpression byCommasWhole(QStringLiteral(
            R"(^[-+\x{2212}]?([1-9]\d{0,2}(,\d{3})+|[1-9]\d?(,\d\d)+,\d{3})(\.\d*)?$)"));
        if (byCommasWhole.match(cell.toString()).hasMatch())
            return cell.toString().remove(group);
    }
    static const QRegularExpression byPoints(
        QStringLiteral(R"(^[-+\x{2212}]?[1-9]\d{0,2}(\.\d{3})+(,\d*)?$)"));
    // Two commas or more are no decimal comma: 1,234,567 and 12,34,567 need no decimal part.
    static const QRegularExpression byCommas(QStringLiteral(
        R"(^[-+\x{2212}]?(([1-9]\d{0,2}(,\d{3})+|[1-9]\d?(,\d\d)+,\d{3})\.\d*|[1-9]\d{0,2}(,\d{3}){2,}|[1-9]\d?(,\d\d)+,\d{3})$)"));
    if ((decimal == u',' ? byPoints : byCommas).match(cell.toString()).hasMatch())
        return cell.toString().remove(group);
    static const QRegularExpression numberShape(
        QStringLiteral(R"(^[-+\x{2212}]?[\d.,]*\d[\d.,]*([eEdD][-+\x{2212}]?\d+)?$)"));
    refused = numberShape.match(cell.toString()).hasMatch();
    return std::nullopt;
}

// The numbers of a formula cell read as a plain cell reads them: "." as decimal point, no
// grouping marks. Nothing when one of them is no number under the decimal sign.
std::optional<QString> readNumbers(QStringView cell, QChar decimal, bool commaGroups)
{
    QString out;
    out.reserve(cell.size());
    const qsizetype n = cell.size();
    const auto isMark = [](QChar c) { return c == u'.' || c == u','; };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = cell[i];
        const bool starts = (isDigit(c) || (isMark(c) && i + 1 < n && isDigit(cell[i + 1]))) &&
                            !(i > 0 && isNameChar(cell[i - 1]));
        if (!starts) {
            out += c;
            ++i;
            continue;
        }
        // An apostrophe between digits groups them (1'234).
        // So does a blank before a group of three digits (1 234,5).
        const auto groupBlank = [&](qsizetype j) {
            if (!isGroupBlank(cell[j]) || j == i || !isDigit(cell[j - 1]) || j + 3 >= n)
                return false;
            for (qsizetype k = j + 1; k <= j + 3; ++k)
                if (!isDigit(cell[k]))
                    return false;
            return j + 4 >= n || !isDigit(cell[j + 4]);
        };
        qsizetype j = i;
        while (j < n && (isDigit(cell[j]) || isMark(cell[j]) ||
                         (isApostrophe(cell[j]) && j > i && isDigit(cell[j - 1]) && j + 1 < n &&
                          isDigit(cell[j + 1])) ||
                         groupBlank(j)))
            ++j;
        QString mantissa = cell.mid(i, j - i).toString();
        const qsizetype mantissaEnd = j;
        if (j < n && QStringView(u"eEdD").contains(cell[j])) {
            qsizetype k = j + 1;
            if (k < n && (cell[k] == u'+' || cell[k] == u'-'))
                ++k;
            if (k < n && isDigit(cell[k])) {
                while (k < n && isDigit(cell[k]))
                    ++k;
                // A grouped number has no exponent: the whole is refused below.
                if (mantissa.contains(decimal == u',' ? u'.' : u','))
                    return std::nullopt;
            }
            // The exponent stays as written.
        }
        bool refused = false;
        if (const std::optional<QString> grouped = ungrouped(mantissa, decimal, refused, commaGroups))
            mantissa = *grouped;
        if (refused || mantissa.count(decimal) > 1 || (decimal != u',' && mantissa.contains(u',')))
            return std::nullopt;
        out += mantissa.replace(decimal, u'.');
        out += cell.mid(mantissaEnd, j - mantissaEnd);
        i = j;
    }
    return out;
}

// An amount with a currency sign or code before or after it, as spreadsheets and banks write it
// (€ 1.234,50, -85,40 €, -$5, $-5, CHF 1'234.50, 12,50 DM): the text without the sign, and the
// sign. Nothing for any other cell.
// A currency code written before or after an amount with a blank (CHF 1'234.50, 12,50 DM).
bool isCurrencyCode(QStringView word)
{
    static const QStringList codes = QStringLiteral(
        "EUR USD CHF GBP JPY CNY INR CAD AUD NZD SEK NOK DKK ISK PLN CZK HUF RON BGN HRK RUB TRY "
        "BRL ZAR HKD SGD MXN KRW ILS AED SAR THB DM ATS FRF ITL NLG BEF SFr")
                                         .split(u' ');
    // The Swiss franc as Swiss lists write it: Fr. 1'234.50, 907,91 SFr.
    if (word == u"Fr." || word == u"SFr.")
        return true;
    return word.size() >= 2 && word.size() <= 3 && codes.contains(word);
}

std::optional<QString> withoutCode(QStringView cell, QString& code)
{
    const qsizetype first = cell.indexOf(u' ');
    const qsizetype last = cell.lastIndexOf(u' ');
    if (first < 0)
        return std::nullopt;
    if (isCurrencyCode(cell.left(first))) {
        code = cell.left(first).toString();
        return cell.mid(first + 1).trimmed().toString();
    }
    if (isCurrencyCode(cell.mid(last + 1))) {
        code = cell.mid(last + 1).toString();
        return cell.left(last).trimmed().toString();
    }
    return std::nullopt;
}

std::optional<QString> withoutCurrency(QStringView cell, QString& sign)
{
    cell = cell.trimmed();
    if (cell.size() >= 4 && cell.contains(u' ')) {
        if (std::optional<QString> rest = withoutCode(cell, sign))
            return rest;
    }
    // $ is the only one in ASCII: the table is asked for other signs only.
    const auto isCurrency = [](QChar c) {
        return c == u'$' || (c.unicode() >= 0xA2 && c.category() == QChar::Symbol_Currency);
    };
    const auto isSign = [](QChar c) { return c == u'-' || c == u'+' || c == QChar(kMinusSign); };
    if (cell.size() < 2)
        return std::nullopt;
    QString rest;
    if (isCurrency(cell.back())) {
        sign = QString(cell.back());
        rest = cell.chopped(1).trimmed().toString();
    } else {
        qsizetype at = 0;
        if (isSign(cell[0]))
            at = 1;
        while (at < cell.size() && cell[at].isSpace())
            ++at;
        if (at >= cell.size() || !isCurrency(cell[at]))
            return std::nullopt;
        sign = QString(cell[at]);
        rest = cell.mid(at + 1).trimmed().toString();
        if (isSign(cell[0]))
            rest.prepend(cell[0]);
    }
    if (rest.isEmpty() || std::any_of(rest.begin(), rest.end(), isCurrency))
        return std::nullopt;
    return rest;
}


// The value of digits written as plain ASCII ("-12.5e3"); nothing beyond the range of a double,
// 0 below it.
std::optional<double> asciiValue(const char* digits, int n)
{
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(digits, digits + n, v);
    if (ec == std::errc::result_out_of_range) {
        // Below the range of a double is 0; beyond it the formula reading reports the overflow.
        if (std::string_view(digits, size_t(n)).find("e-") != std::string_view::npos)
            return 0.0;
        return std::nullopt;
    }
    if (ec != std::errc() || ptr != digits + n)
        return std::nullopt;
    return v;
}

// The common cell read at once: a sign, digits with the decimal sign at most once and no other
// mark, an exponent. False leaves any other cell (and a month such as 01.2024) to the full
// reading. A number of one to three digits, the decimal sign and three more is read alike under
// the other sign (1.234 is 1234 there): its value there is set; a decimal sign elsewhere decides.
bool fastNumber(QStringView cell, QChar mark, Reading& r)
{
    qsizetype i = 0;
    qsizetype end = cell.size();
    while (i < end && (cell[i] == u' ' || cell[i] == u'\t'))
        ++i;
    while (end > i && (cell[end - 1] == u' ' || cell[end - 1] == u'\t'))
        --end;
    if (end == i || end - i > 64)
        return false;
    char digits[80];
    int n = 0;
    if (cell[i] == u'-' || cell[i] == kMinusSign) {
        digits[n++] = '-';
        ++i;
    } else if (cell[i] == u'+') {
        ++i;
    }
    const qsizetype first = i;
    int before = 0;
    int after = 0;
    bool marked = false;
    qint64 whole = 0; // the digits without the mark, while they are few
    for (; i < end; ++i) {
        const char16_t c = cell[i].unicode();
        if (c >= u'0' && c <= u'9') {
            digits[n++] = char(c);
            (marked ? after : before) += 1;
            if (before + after <= 15)
                whole = whole * 10 + (c - u'0');
        } else if (c == mark.unicode() && !marked) {
            digits[n++] = '.';
            marked = true;
        } else {
            break;
        }
    }
    if (before + after == 0)
        return false;
    bool exponent = false;
    if (i < end && (cell[i] == u'e' || cell[i] == u'E' || cell[i] == u'd' || cell[i] == u'D')) {
        digits[n++] = 'e';
        ++i;
        if (i < end && (cell[i] == u'+' || cell[i] == u'-' || cell[i] == kMinusSign))
            digits[n++] = cell[i++] == u'+' ? '+' : '-';
        for (; i < end && isDigit(cell[i]); ++i) {
            digits[n++] = char(cell[i].unicode());
            exponent = true;
        }
        if (!exponent)
            return false;
    }
    if (i != end || (marked && !exponent && before == 2 && after == 4))
        return false;
    const std::optional<double> v = asciiValue(digits, n);
    if (!v)
        return false;
    r.kind = Reading::Number;
    r.value = *v;
    if (marked && !exponent) {
        if (before >= 1 && before <= 3 && cell[first] != u'0' && after == 3)
            r.otherValue = digits[0] == '-' ? -double(whole) : double(whole);
        else
            r.decided = true;
    }
    return true;
}

// A number with the minus after it (287,30-): the number without it.
std::optional<QStringView> beforeTrailingMinus(QStringView cell)
{
    cell = cell.trimmed();
    if (cell.size() < 2 || cell.back() != u'-' || !isDigit(cell[cell.size() - 2]) ||
        cell.front() == u'-' || cell.front() == u'+' || cell.front() == kMinusSign)
        return std::nullopt;
    return cell.chopped(1);
}

} // namespace

// The value of a plain number: a sign, digits with at most one decimal mark ("." or decimal),
// an exponent with e, E, d or D. Nothing else, blanks around it aside.
std::optional<double> plainNumber(QStringView cell, QChar decimal)
{
    cell = cell.trimmed();
    char digits[80];
    int n = 0;
    const qsizetype size = cell.size();
    if (size == 0 || size > 64)
        return std::nullopt;
    qsizetype i = 0;
    if (cell[0] == u'+') {
        ++i;
    } else if (cell[0] == u'-' || cell[0] == kMinusSign) {
        digits[n++] = '-';
        ++i;
    }
    bool any = false;
    bool mark = false;
    for (; i < size; ++i) {
        const QChar c = cell[i];
        if (isDigit(c)) {
            digits[n++] = char(c.unicode());
            any = true;
        } else if ((c == u'.' || c == decimal) && !mark) {
            digits[n++] = '.';
            mark = true;
        } else {
            break;
        }
    }
    if (!any)
        return std::nullopt;
    if (i < size && QStringView(u"eEdD").contains(cell[i])) {
        digits[n++] = 'e';
        ++i;
        if (i < size && (cell[i] == u'+' || cell[i] == u'-' || cell[i] == kMinusSign))
            digits[n++] = cell[i++] == u'+' ? '+' : '-';
        bool exponent = false;
        for (; i < size && isDigit(cell[i]); ++i) {
            digits[n++] = char(cell[i].unicode());
            exponent = true;
        }
        if (!exponent)
            return std::nullopt;
    }
    if (i != size)
        return std::nullopt;
    return asciiValue(digits, n);
}

qsizetype touchingAt(QStringView text)
{
    static const QRegularExpression touch(QStringLiteral(R"(\d\.\d+-\d*\.\d)"));
    const QRegularExpressionMatch m = touch.match(text.toString());
    return m.hasMatch() ? m.capturedStart() : -1;
}

bool spreadsheetError(QStringView cell)
{
    static const QRegularExpression error(
        QStringLiteral(R"(^#(DIV/0!|N/A|NV|VALUE!|WERT!|REF!|BEZUG!|NAME\?|NUM!|ZAHL!|NULL!|SPILL!|)"
                       R"(\x{00DC}BERLAUF!|CALC!|BERECHNEN!|FIELD!|FELD!|GETTING_DATA)$)"),
        QRegularExpression::CaseInsensitiveOption);
    return error.match(cell.trimmed().toString()).hasMatch();
}

bool missingMarker(QStringView cell)
{
    static const QRegularExpression marker(QStringLiteral(
        R"(^(NA|N/A|n/a|NaN|nan|[nN]\.\s?[abdmvABDMV]\.?|k\.\s?A\.?|[-\x{2013}\x{2014}]{1,2})$)"));
    const QString text = cell.trimmed().toString();
    return spreadsheetError(text) || marker.match(text).hasMatch() || labLimit(text);
}

bool labLimit(QStringView cell)
{
    static const QRegularExpression limit(QStringLiteral(
        R"(^<\s*([A-Za-z]{2,4}|\d[\d.,]*|[.,]\d+)$)"));
    const QStringView t = cell.trimmed();
    return t.startsWith(u'<') && t.size() >= 2 && limit.match(t.toString()).hasMatch();
}

bool identifier(QStringView cell, bool leadingZero)
{
    const QStringView t = cell.trimmed();
    if (t.size() < 3 || t.size() > 40)
        return false;
    if (leadingZero && t[0] == u'0' && std::all_of(t.begin(), t.end(), isDigit))
        return true;
    static const QRegularExpression date(QStringLiteral(R"(^\d{1,2}\.\d{1,2}\.\d{2,4}$)"));
    if (date.match(t.toString()).hasMatch())
        return false;
    if (t.front() == u'=')
        return t.size() >= 3 && t[1] == u'"' && t.back() == u'"';
    static const QRegularExpression shapes(QStringLiteral(
        // a dotted quad; a version of three parts or more; a phone number in brackets
        R"(^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$|^[vV]?\d+(\.\d+){2,}$|^[vV]\d+\.\d+$|)"
        R"(^\+?\d{0,3}\s?\(\d{1,5}\)\s?\d[\d \-/]*\d$)"));
    const QRegularExpressionMatch m = shapes.match(t.toString());
    if (!m.hasMatch())
        return false;
    if (m.capturedLength(1) > 0) {
        for (int k = 1; k <= 4; ++k)
            if (m.captured(k).toInt() > 255)
                return false;
        return true;
    }
    // 1.234.567 groups digits under the decimal comma: no version.
    static const QRegularExpression grouped(QStringLiteral(R"(^[1-9]\d{0,2}(\.\d{3})+$)"));
    return !grouped.match(t.toString()).hasMatch();
}

bool codeLike(QStringView formula)
{
    static const QRegularExpression code(
        QStringLiteral(R"(^(\d+(\.\d+)?-\d+(\.\d+)?|0\d*/\d+)$)"));
    return code.match(formula.trimmed().toString()).hasMatch();
}

CellReader::CellReader(const QString& decimal)
    : decimal_(decimal), mark_(decimal.size() == 1 ? decimal[0] : QChar(u'.'))
{
}

QChar CellReader::otherDecimal() const
{
    if (decimal_ == u",")
        return u'.';
    if (decimal_ == u".")
        return u',';
    return {};
}

Reading CellReader::read(QStringView cell, bool commaGroups) const
{
    Reading r;
    if ((mark_ == u'.' || mark_ == u',') && fastNumber(cell, mark_, r))
        return r;
    const QStringView trimmed = cell.trimmed();
    if (trimmed.size() >= 3 && trimmed.size() <= 64) {
        if ((trimmed.contains(u'.') || trimmed.contains(u'(') || trimmed.front() == u'=' ||
             trimmed.front() == u'v' || trimmed.front() == u'V') &&
            identifier(trimmed))
            return r;
        // An amount in brackets, as accounting writes a negative one: (4.50), ($4.50).
        if (trimmed.front() == u'(' && trimmed.back() == u')') {
            const QStringView inside = trimmed.mid(1, trimmed.size() - 2).trimmed();
            if (!inside.isEmpty() && inside.front() != u'-' && inside.front() != u'+' &&
                inside.front() != QChar(kMinusSign) && inside.front() != u'(') {
                Reading inner = read(inside, commaGroups);
                if (inner.kind == Reading::Number && !inner.trailingMinus && !inner.percent &&
                    !inner.bracketed) {
                    inner.value = -inner.value;
                    if (inner.otherValue)
                        inner.otherValue = -*inner.otherValue;
                    inner.bracketed = true;
                    return inner;
                }
            }
        }
        // A percent cell: the number written (12,5 % is 12.5), the sign said below the matrix.
        if (trimmed.back() == u'%') {
            const QStringView number = trimmed.chopped(1).trimmed();
            if (!number.isEmpty() && number.back() != u'%') {
                Reading inner = read(number, commaGroups);
                if (inner.kind == Reading::Number && !inner.percent) {
                    inner.percent = true;
                    return inner;
                }
            }
        }
    }
    QString currency;
    if (const std::optional<QString> amount = withoutCurrency(cell, currency)) {
        Reading inner = read(*amount, commaGroups);
        if (inner.kind == Reading::Number) {
            inner.currency = currency;
            return inner;
        }
    }
    // 287,30-: the minus after the number, as accounting lists write it.
    if (const std::optional<QStringView> magnitude = beforeTrailingMinus(cell)) {
        Reading inner = read(*magnitude, commaGroups);
        if (inner.kind == Reading::Number && !inner.trailingMinus) {
            inner.value = -inner.value;
            if (inner.otherValue)
                inner.otherValue = -*inner.otherValue;
            inner.trailingMinus = true;
            return inner;
        }
    }
    // Grouping marks first, so that 1.5 under the decimal comma is no number.
    bool refused = false;
    GroupShape shape = GroupShape::None;
    const std::optional<QString> plain = ungrouped(cell, mark_, refused, commaGroups, &shape);
    if (refused) {
        r.byMarks = true;
        return r;
    }
    if (const std::optional<double> v = plainNumber(plain ? QStringView(*plain) : cell, mark_)) {
        r.kind = Reading::Number;
        r.value = *v;
        if (shape == GroupShape::Alike)
            r.otherValue = *v / 1000.0;
        r.decided = shape == GroupShape::Decided || (!plain && cell.contains(mark_));
        return r;
    }
    if (cell.size() > kLongestFormula)
        return r;
    QString text = cell.toString().replace(QChar(kMinusSign), QLatin1Char('-')).trimmed();
    if (text.isEmpty()) {
        r.kind = Reading::Empty;
        return r;
    }
    QChar decimal = mark_;
    if (mark_ != u'.' && mark_ != u',') {
        text.replace(decimal_, QStringLiteral("."), Qt::CaseInsensitive);
        decimal = u'.';
    }
    if (text.startsWith(u'&') && matrixvalue::isNumeric(text)) {
        r.kind = Reading::Number;
        r.value = matrixvalue::readNumber(text);
        return r;
    }
    std::optional<QString> formula = readNumbers(text, decimal, commaGroups);
    if (!formula) {
        r.byMarks = true;
        return r;
    }
    if (const std::optional<double> v = plainNumber(*formula, u'.')) {
        r.kind = Reading::Number;
        r.value = *v;
        return r;
    }
    // A comma outside the numbers separates the arguments of no formula here: "Date,Rate" is
    // a text, not a formula whose failure would speak of the worksheet's decimal comma.
    if (refusedShape(*formula) || formula->contains(u','))
        return r;
    r.kind = Reading::Formula;
    r.formula = std::move(*formula);
    return r;
}

bool CellReader::readsUnder(QStringView cell, bool commaGroups) const
{
    const Reading r = read(cell, commaGroups);
    return r.kind == Reading::Number || r.kind == Reading::Formula;
}

} // namespace datacell
