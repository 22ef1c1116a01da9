// Random files as spreadsheets and instruments of many languages write them, with the numbers
// they hold known: the first refusal's call loads them all, or a message says where or how it
// does not. A load that gives other numbers without a word fails.
//
// ZV_DATAFILE_NET_SEED and ZV_DATAFILE_NET_FILES set the seed and the number of files
// (scripts/datafile-net runs it so).

#include "functions/tests/loadproposal.h"
#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>

#include <gtest/gtest.h>

namespace {

using DataFileNet = DriverHome;

enum class Kind {
    Text, Date, Whole, Decimal, Grouped, Negative, Quoted, Bracketed, Empty, Unit,
    GroupedWhole, // 1,234 or 1.234: a whole number grouped
    Code,         // 20-29, 030-1234567, 4711-0815: ranges, phone and part numbers
    Currency,     // € 1.234,50, -85,40 €, $1,234.50
    Timestamp,    // 2024-01-02 10:00:00, as loggers write it
    TrailingMinus, // 287,30- as accounting lists write a negative amount
    CurrencyCode, // CHF 1'234.50, 12,50 DM, USD 5.00
    Marker,       // numbers and #DIV/0!, #N/A, n.d., n.m., NA or - (at the top and in the middle)
    NumberWord,   // 1 TRUE, 2 e, 2 pi: no product
    Identifier,   // 192.168.100.200, 10.0.0.1, (555) 123-4567, (030) 1234567, 1.2.3, ="00123"
    Suffixed,     // 4,50 S, 12.50 DR, 5 units: an amount with a word after it, in the first row too
    BareDecimal,  // ,345 and 16, under the decimal comma
    Percent,      // 5.5%, 12,5 %: the number written
    LabLimit      // numbers and <0,05 or <LOD
};

// A column whose numbers the file's load gives: a column with markers of missing values is left
// out by the proposal, or named where it stops.
bool holdsNumbers(Kind k)
{
    return k != Kind::Text && k != Kind::Date && k != Kind::Unit && k != Kind::Code &&
           k != Kind::Timestamp && k != Kind::NumberWord && k != Kind::Identifier &&
           k != Kind::Suffixed;
}

// A column a user expects to load or to leave out without a word: numbers, or plainly no numbers.
bool plain(Kind k)
{
    return k != Kind::Unit && k != Kind::NumberWord && k != Kind::Suffixed;
}

struct Convention {
    const char* name;
    QChar separator;
    QChar decimal;
    QString group;     // the mark between groups of three digits
    bool quoteGrouped; // a grouped number stands in quotes (it holds the separator)
    int dateOrder;     // 0 dd.MM.yyyy, 1 yyyy-MM-dd, 2 dd/MM/yyyy
    bool windows1252;
    bool lakh = false;   // groups as in India: 1,23,45,678
    bool blanks = false; // cells parted by blanks: no cell holds one
};

std::vector<Convention> conventions()
{
    return {
        {"German", u';', u',', QStringLiteral("."), false, 0, false},
        {"Austrian", u';', u',', QStringLiteral("."), false, 0, true},
        {"Swiss", u';', u'.', QStringLiteral("'"), false, 0, false},
        {"Swiss typeset", u';', u'.', QString(QChar(0x2019)), false, 0, false},
        {"French", u';', u',', QString(QChar(0x00A0)), false, 2, false},
        {"French narrow", u';', u',', QString(QChar(0x202F)), false, 2, false},
        {"Nordic", u';', u',', QStringLiteral(" "), false, 1, false},
        {"English", u',', u'.', QStringLiteral(","), true, 1, false},
        {"tab, point", u'\t', u'.', QString(), false, 1, false},
        {"tab, comma", u'\t', u',', QString(), false, 0, false},
        {"tab, English", u'\t', u'.', QStringLiteral(","), false, 1, false},
        {"Indian", u',', u'.', QStringLiteral(","), true, 1, false, true},
        {"blanks", u' ', u'.', QString(), false, 1, false, false, true},
        {"pipes", u'|', u'.', QString(), false, 1, false},
        {"German 1252", u';', u',', QStringLiteral("."), false, 0, true},
        // A Fortran list of fixed width: a negative number fills the gap before it.
        {"fixed width", u' ', u'.', QString(), false, 1, false, false, true},
    };
}

// A number of the file: its text there and its value.
struct Number {
    QString text;
    double value = 0.0;
};

class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    template <class T> const T& pick(const std::vector<T>& from) { return from[size_t(below(int(from.size())))]; }

    // Digits with the decimal sign and, when asked, grouped; the value read from the plain form.
    static Number written(qint64 whole, int decimals, qint64 fraction, const Convention& c, bool grouped)
    {
        QString digits = QString::number(whole);
        QString shown = digits;
        if (grouped && !c.group.isEmpty()) {
            shown.clear();
            for (qsizetype i = 0; i < digits.size(); ++i) {
                const qsizetype left = digits.size() - i; // digits from here to the end
                if (i > 0 && (c.lakh ? left == 3 || (left > 3 && left % 2 == 1) : left % 3 == 0))
                    shown += c.group;
                shown += digits[i];
            }
        }
        QString plain = digits;
        if (decimals > 0) {
            const QString f = QString::number(fraction).rightJustified(decimals, u'0');
            plain += u'.' + f;
            shown += c.decimal + f;
        }
        return {shown, std::strtod(plain.toLatin1().constData(), nullptr)};
    }

    Number decimal(const Convention& c)
    {
        const int decimals = 1 + below(3);
        const qint64 scale = decimals == 1 ? 10 : decimals == 2 ? 100 : 1000;
        return written(below(1000), decimals, below(int(scale)), c, false);
    }

    QString word()
    {
        static const std::vector<QString> words = {
            QStringLiteral("Kaffee"), QStringLiteral("Brot"), QStringLiteral("Milch"),
            QStringLiteral("M\u00FCller"), QStringLiteral("Berlin"), QStringLiteral("Vis"),
            QStringLiteral("\u00C9crous"), QStringLiteral("Schraube M4"), QStringLiteral("Bolt"),
            QStringLiteral("Nut"), QStringLiteral("Washer"), QStringLiteral("Probe A"),
            QStringLiteral("J\u00E4nner"), QStringLiteral("Z\u00FCrich"), QStringLiteral("x"),
            QStringLiteral("ok")};
        return pick(words);
    }

    // A text of a code-like shape: a range, a phone number, a part number.
    QString code()
    {
        switch (below(4)) {
        case 0: {
            const int from = 10 * below(9);
            return QStringLiteral("%1-%2").arg(from).arg(from + 9);
        }
        case 1: return QStringLiteral("0%1-%2").arg(30 + below(900)).arg(1000000 + below(9000000));
        case 2: return QStringLiteral("%1-%2").arg(1000 + below(9000)).arg(below(10000), 4, 10, QChar(u'0'));
        default: return QStringLiteral("0%1/%2").arg(30 + below(900)).arg(10000 + below(90000));
        }
    }

    QString date(const Convention& c)
    {
        const int d = 1 + below(28), m = 1 + below(12), y = 2020 + below(6);
        const auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
        switch (c.dateOrder) {
        case 0: return two(d) + u'.' + two(m) + u'.' + QString::number(y);
        case 1: return QString::number(y) + u'-' + two(m) + u'-' + two(d);
        default: return two(d) + u'/' + two(m) + u'/' + QString::number(y);
        }
    }

    // A cell of a column; value is set for a column of numbers.
    QString cell(Kind kind, const Convention& c, std::optional<double>& value)
    {
        value.reset();
        switch (kind) {
        case Kind::Text: {
            QString w = word();
            if (c.blanks)
                return w.section(u' ', 0, 0);
            if (chance(0.1)) // a text that holds the separator, quoted as spreadsheets do
                return u'"' + w + c.separator + u' ' + word() + u'"';
            return w;
        }
        case Kind::Code: return code();
        case Kind::Timestamp:
            return date(c) + QStringLiteral(" %1:%2:00").arg(below(24), 2, 10, QChar(u'0')).arg(below(60), 2, 10, QChar(u'0'));
        case Kind::GroupedWhole: {
            const Number n = written(1000 + below(9000000), 0, 0, c, true);
            value = n.value;
            return c.quoteGrouped && n.text.contains(c.separator) ? u'"' + n.text + u'"' : n.text;
        }
        case Kind::Currency: {
            const Number n = chance(0.5) ? written(1000 + below(90000), 2, below(100), c, true)
                                         : decimal(c);
            const bool negative = chance(0.3);
            value = negative ? -n.value : n.value;
            const QString sign = negative ? QStringLiteral("-") : QString();
            QString text;
            switch (below(3)) {
            case 0: text = sign + n.text + QStringLiteral(" \u20AC"); break;
            case 1: text = QStringLiteral("\u20AC ") + sign + n.text; break;
            default: text = sign + QStringLiteral("$") + n.text; break;
            }
            return text.contains(c.separator) ? u'"' + text + u'"' : text;
        }
        case Kind::Date: return date(c);
        case Kind::Whole: {
            const Number n = written(below(100000), 0, 0, c, false);
            value = n.value;
            return n.text;
        }
        case Kind::Decimal:
        case Kind::Empty: {
            if (kind == Kind::Empty && !firstRow_ && !oneColumn_ && chance(0.25)) {
                value = 0.0;
                return {};
            }
            const Number n = decimal(c);
            value = n.value;
            return n.text;
        }
        case Kind::Grouped: {
            const Number n = written(1000 + below(9000000), 2, below(100), c, true);
            value = n.value;
            return c.quoteGrouped && n.text.contains(c.separator) ? u'"' + n.text + u'"' : n.text;
        }
        case Kind::Negative: {
            const Number n = decimal(c);
            value = -n.value;
            // The typeset minus, which a code page without it writes as ?.
            return (chance(0.2) ? QChar(0x2212) : QChar(u'-')) + n.text;
        }
        case Kind::Quoted: {
            const Number n = decimal(c);
            value = n.value;
            return u'"' + n.text + u'"';
        }
        case Kind::Bracketed: {
            const bool big = chance(0.3);
            const Number n = big ? written(1000 + below(90000), 2, below(100), c, true) : decimal(c);
            value = -n.value; // what an accounting export means
            static const std::vector<QString> signs = {QString(), QString(), QStringLiteral("$"),
                                                       QStringLiteral("\u20AC"), QStringLiteral("\u00A3")};
            const QString sign = c.blanks ? QString() : pick(signs);
            const QString text = chance(0.2) && !sign.isEmpty() ? sign + u'(' + n.text + u')'
                                                                 : u'(' + sign + n.text + u')';
            return text.contains(c.separator) ? u'"' + text + u'"' : text;
        }
        case Kind::Unit: {
            const Number n = decimal(c);
            static const std::vector<QString> units = {QStringLiteral(" kg"), QStringLiteral(" nm"),
                                                       QStringLiteral(" \u00B0C")};
            return n.text + pick(units);
        }
        case Kind::TrailingMinus: {
            const Number n = chance(0.3) ? written(1000 + below(90000), 2, below(100), c, true)
                                         : decimal(c);
            const bool negative = chance(0.6);
            value = negative ? -n.value : n.value;
            const QString text = n.text + (negative ? QStringLiteral("-") : QString());
            return text.contains(c.separator) ? u'"' + text + u'"' : text;
        }
        case Kind::CurrencyCode: {
            const Number n = chance(0.5) ? written(1000 + below(90000), 2, below(100), c, true)
                                         : decimal(c);
            const bool negative = chance(0.3);
            value = negative ? -n.value : n.value;
            static const std::vector<QString> codes = {QStringLiteral("EUR"), QStringLiteral("CHF"),
                                                       QStringLiteral("USD"), QStringLiteral("DM")};
            const QString code = pick(codes);
            const QString amount = (negative ? QStringLiteral("-") : QString()) + n.text;
            const QString text = chance(0.5) ? code + u' ' + amount : amount + u' ' + code;
            return text.contains(c.separator) ? u'"' + text + u'"' : text;
        }
        case Kind::Marker: {
            // A marker in one row at least, now and then the first, as a spreadsheet's error at
            // the top.
            if (markerRow_ || chance(0.15)) {
                static const std::vector<QString> markers = {
                    QStringLiteral("#DIV/0!"), QStringLiteral("#N/A"), QStringLiteral("n.d."),
                    QStringLiteral("n.m."), QStringLiteral("NA"), QStringLiteral("-")};
                markerSet_ = true;
                return pick(markers);
            }
            const Number n = decimal(c);
            value = n.value;
            return n.text;
        }
        case Kind::Identifier: {
            const auto octet = [this](bool big) { return QString::number(big ? 100 + below(156) : below(100)); };
            switch (below(6)) {
            case 0: return octet(true) + u'.' + octet(true) + u'.' + octet(true) + u'.' + octet(true);
            case 1: return octet(false) + u'.' + octet(chance(0.5)) + u'.' + octet(false) + u'.' + octet(chance(0.5));
            case 2:
                if (c.blanks)
                    return QStringLiteral("%1.%2.%3").arg(below(10)).arg(below(20)).arg(below(10));
                return QStringLiteral("(%1) %2-%3").arg(200 + below(800)).arg(100 + below(900)).arg(1000 + below(9000));
            case 3:
                if (c.blanks)
                    return QStringLiteral("v%1.%2").arg(below(10)).arg(below(20));
                return QStringLiteral("(0%1) %2").arg(30 + below(900)).arg(1000000 + below(9000000));
            case 4: return QStringLiteral("%1.%2.%3").arg(below(10)).arg(below(20)).arg(below(10));
            default: return QStringLiteral("=\"%1\"").arg(below(100000), 5, 10, QChar(u'0'));
            }
        }
        case Kind::Suffixed: {
            const Number n = decimal(c);
            static const std::vector<QString> words = {QStringLiteral(" S"), QStringLiteral(" H"),
                                                       QStringLiteral(" DR"), QStringLiteral(" CR"),
                                                       QStringLiteral(" units"), QStringLiteral(" St\u00FCck")};
            // In the first row always: a first row the reader cannot read is no header.
            if (c.blanks || (!firstRow_ && chance(0.5))) {
                value = n.value;
                return n.text;
            }
            wordSet_ = true;
            return n.text + pick(words);
        }
        case Kind::BareDecimal: {
            const Number n = decimal(c);
            value = n.value;
            if (c.decimal != u',')
                return n.text;
            if (n.text.startsWith(QStringLiteral("0,")) && chance(0.5))
                return n.text.mid(1); // ,345
            if (chance(0.3)) {
                const Number whole = written(below(1000), 0, 0, c, false);
                value = whole.value;
                return whole.text + u','; // 16,
            }
            return n.text;
        }
        case Kind::Percent: {
            const Number n = decimal(c);
            const bool negative = chance(0.2);
            value = negative ? -n.value : n.value;
            return (negative ? QStringLiteral("-") : QString()) + n.text +
                   (c.blanks ? QStringLiteral("%") : chance(0.5) ? QStringLiteral(" %") : QStringLiteral("%"));
        }
        case Kind::LabLimit: {
            if (markerRow_ || chance(0.15)) {
                markerSet_ = true;
                const Number limit = decimal(c);
                return chance(0.5) ? u'<' + limit.text : QStringLiteral("<LOD");
            }
            const Number n = decimal(c);
            value = n.value;
            return n.text;
        }
        case Kind::NumberWord: {
            static const std::vector<QString> words = {QStringLiteral("TRUE"), QStringLiteral("FALSE"),
                                                       QStringLiteral("e"), QStringLiteral("pi")};
            return QString::number(1 + below(9)) + u' ' + pick(words);
        }
        }
        return {};
    }

    struct File {
        Convention convention;
        bool sheetComma = false;
        QByteArray bytes;
        std::vector<std::vector<double>> columns; // the numbers, a column each
        std::vector<Kind> kinds;
        QString what;
    };

    File file()
    {
        File f;
        f.convention = pick(conventions());
        const Convention& c = f.convention;
        f.sheetComma = chance(0.5);
        const int n = 1 + below(6);
        static const std::vector<Kind> all = {
            Kind::Text,   Kind::Date,      Kind::Whole, Kind::Decimal,      Kind::Grouped,
            Kind::Negative, Kind::Quoted,  Kind::Bracketed, Kind::Empty,    Kind::Unit,
            Kind::GroupedWhole, Kind::Code, Kind::Currency, Kind::Timestamp, Kind::Unit,
            Kind::TrailingMinus, Kind::CurrencyCode, Kind::Marker, Kind::Marker, Kind::NumberWord,
            Kind::Identifier, Kind::Identifier, Kind::Suffixed, Kind::BareDecimal, Kind::Percent,
            Kind::LabLimit};
        // Cells parted by blanks hold none.
        static const std::vector<Kind> unblanked = {Kind::Text,     Kind::Date,   Kind::Whole,
                                                    Kind::Decimal,  Kind::Whole,  Kind::Negative,
                                                    Kind::Quoted,   Kind::Code,   Kind::Marker,
                                                    Kind::Identifier, Kind::Percent, Kind::LabLimit};
        if (QLatin1String(c.name) == QLatin1String("fixed width"))
            return fixedWidth(f);
        if (chance(0.02))
            return longLines(f);
        // English groups alone in a column, as a tab file or a single column holds them.
        if (QLatin1String(c.name) == QLatin1String("tab, English") && chance(0.3))
            f.kinds.push_back(Kind::GroupedWhole);
        for (int j = int(f.kinds.size()); j < n; ++j)
            f.kinds.push_back(pick(c.blanks ? unblanked : all));
        if (std::none_of(f.kinds.begin(), f.kinds.end(), holdsNumbers))
            f.kinds.push_back(Kind::Decimal);
        const QString eol = chance(0.5) ? QStringLiteral("\r\n") : QStringLiteral("\n");
        QString text;
        QStringList what{QString::fromLatin1(c.name), f.sheetComma ? "comma sheet" : "point sheet"};
        if (chance(0.2)) {
            static const std::vector<QString> preamble = {
                QStringLiteral("Wavelength: 540 nm"), QStringLiteral("Operator: Smith"),
                QStringLiteral("Gain: 10"), QStringLiteral("Messung: Probe A"),
                QStringLiteral("Integration time: 100 ms"), QStringLiteral("Instrument: UV-2600")};
            const int lines = 1 + below(20);
            for (int i = 0; i < lines; ++i)
                text += pick(preamble) + eol;
            what << QStringLiteral("preamble %1").arg(lines);
        }
        if (chance(0.7)) {
            QStringList names;
            for (size_t j = 0; j < f.kinds.size(); ++j) {
                QString name = c.blanks ? word().section(u' ', 0, 0) : word();
                if (chance(0.15))
                    name = u'"' + name + (c.separator == u',' ? QStringLiteral(",Rate") : QString()) + u'"';
                names << name;
            }
            text += names.join(c.separator) + eol;
            what << QStringLiteral("header");
        }
        // Cells padded to a width, as a database client or a fixed-width export writes them.
        const int pad = !c.blanks && chance(0.15) ? 6 + below(8) : 0;
        if (pad > 0)
            what << QStringLiteral("padded");
        const int rows = 1 + below(30);
        oneColumn_ = f.kinds.size() == 1;
        f.columns.clear();
        std::vector<std::vector<double>> values(f.kinds.size());
        std::vector<std::vector<double>> rowValues;
        std::vector<std::vector<bool>> rowMarks; // a marker in the row's cell
        std::vector<std::vector<bool>> rowWords; // a word after the number of the row's cell
        std::vector<int> markerRows;
        for (size_t j = 0; j < f.kinds.size(); ++j)
            markerRows.push_back(chance(0.5) ? 0 : below(rows));
        for (int i = 0; i < rows; ++i) {
            firstRow_ = i == 0;
            QStringList cells;
            std::vector<double> row;
            std::vector<bool> marks;
            std::vector<bool> words;
            for (size_t j = 0; j < f.kinds.size(); ++j) {
                markerRow_ = markerRows[j] == i;
                markerSet_ = false;
                wordSet_ = false;
                std::optional<double> v;
                QString text = cell(f.kinds[j], c, v);
                marks.push_back(markerSet_);
                words.push_back(wordSet_);
                if (pad > 0 && !text.isEmpty())
                    text = text.rightJustified(pad) + (c.separator == u'|' ? QStringLiteral(" ") : QString());
                cells << text;
                row.push_back(v.value_or(0.0));
            }
            // A line of empty cells only is an empty line under tabs: no line of data.
            if (std::all_of(cells.begin(), cells.end(), [](const QString& t) { return t.isEmpty(); })) {
                --i;
                continue;
            }
            rowValues.push_back(row);
            rowMarks.push_back(marks);
            rowWords.push_back(words);
            text += cells.join(c.separator) + eol;
        }
        // A column of markers alone holds no numbers; a row with a marker in a column of
        // numbers is left out.
        for (size_t j = 0; j < f.kinds.size(); ++j)
            if (std::all_of(rowMarks.begin(), rowMarks.end(), [j](const std::vector<bool>& m) { return m[j]; }))
                f.kinds[j] = Kind::Text;
        std::vector<bool> kept;
        for (size_t i = 0; i < rowValues.size(); ++i) {
            bool marked = false;
            for (size_t j = 0; j < f.kinds.size(); ++j)
                marked = marked || (holdsNumbers(f.kinds[j]) && rowMarks[i][j]);
            kept.push_back(!marked);
        }
        // No row kept: the proposal leaves out the columns of markers, where a column of numbers
        // stays, and keeps every row.
        if (std::none_of(kept.begin(), kept.end(), [](bool k) { return k; })) {
            std::vector<bool> markedColumn(f.kinds.size(), false);
            bool clean = false;
            for (size_t j = 0; j < f.kinds.size(); ++j) {
                for (const std::vector<bool>& m : rowMarks)
                    markedColumn[j] = markedColumn[j] || m[j];
                clean = clean || (holdsNumbers(f.kinds[j]) && !markedColumn[j]);
            }
            for (size_t j = 0; j < f.kinds.size() && clean; ++j)
                if (holdsNumbers(f.kinds[j]) && markedColumn[j])
                    f.kinds[j] = Kind::Text;
            if (clean)
                kept.assign(kept.size(), true);
        }
        // Amounts with words only in rows left out: the rows kept hold plain numbers.
        for (size_t j = 0; j < f.kinds.size(); ++j) {
            bool word = false;
            for (size_t i = 0; i < rowValues.size(); ++i)
                word = word || (kept[i] && rowWords[i][j]);
            if (f.kinds[j] == Kind::Suffixed && !word)
                f.kinds[j] = Kind::Decimal;
        }
        for (size_t i = 0; i < rowValues.size(); ++i)
            for (size_t j = 0; j < f.kinds.size() && kept[i]; ++j)
                if (holdsNumbers(f.kinds[j]))
                    values[j].push_back(rowValues[i][j]);
        for (size_t j = 0; j < f.kinds.size(); ++j)
            if (holdsNumbers(f.kinds[j]))
                f.columns.push_back(values[j]);
        if (chance(0.15)) {
            static const std::vector<QString> footers = {QStringLiteral("END"),
                                                         QStringLiteral("Ende der Daten"),
                                                         QStringLiteral("*** end of data ***")};
            text += pick(footers) + eol;
            what << QStringLiteral("footer");
        }
        if (c.windows1252) {
            QByteArray bytes;
            for (const QChar ch : text)
                bytes += ch.unicode() < 256 ? char(ch.unicode()) : '?';
            f.bytes = bytes;
        } else {
            f.bytes = text.toUtf8();
        }
        if (!c.windows1252 && chance(0.2)) {
            f.bytes.prepend("\xEF\xBB\xBF");
            what << QStringLiteral("BOM");
        }
        static const char* names[] = {"text",     "date",   "whole",     "decimal", "grouped",
                                      "negative", "quoted", "bracketed", "empty",   "unit",
                                      "grouped whole", "code", "currency", "timestamp",
                                      "trailing minus", "currency code", "marker", "number word",
                                      "identifier", "suffixed", "bare decimal", "percent", "lab limit"};
        QStringList kinds;
        for (const Kind k : f.kinds)
            kinds << QLatin1String(names[int(k)]);
        what << kinds.join(u'/');
        f.what = what.join(QStringLiteral(", "));
        return f;
    }

private:
    // Lines of thousands of decimals each, longer than a proposal reads of a line.
    File longLines(File& f)
    {
        const Convention& c = f.convention;
        const int columns = 3000 + below(4000);
        const int rows = 1 + below(3);
        f.columns.assign(size_t(columns), {});
        f.kinds.assign(size_t(columns), Kind::Decimal);
        QString text;
        for (int i = 0; i < rows; ++i) {
            QStringList cells;
            for (int j = 0; j < columns; ++j) {
                const Number n = decimal(c);
                f.columns[size_t(j)].push_back(n.value);
                cells << n.text;
            }
            text += cells.join(c.separator) + u'\n';
        }
        f.bytes = text.toUtf8();
        f.what = QStringLiteral("%1, long lines, %2 columns").arg(QLatin1String(c.name)).arg(columns);
        return f;
    }

    // Numbers of three decimals right-justified to 8 places without a separator: a negative
    // number of three integer digits touches the number before it (1.000-123.456).
    File fixedWidth(File& f)
    {
        const int columns = 2 + below(3);
        const int rows = 2 + below(20);
        f.columns.assign(size_t(columns), {});
        f.kinds.assign(size_t(columns), Kind::Decimal);
        QString text;
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < columns; ++j) {
                const int thousandths = below(1000000);
                const bool negative = chance(0.3);
                const double value = (negative ? -1 : 1) * thousandths / 1000.0;
                const QString cell = QString::asprintf("%.3f", value);
                f.columns[size_t(j)].push_back(std::strtod(cell.toLatin1().constData(), nullptr));
                text += cell.rightJustified(8);
            }
            text += u'\n';
        }
        f.bytes = text.toUtf8();
        f.what = QStringLiteral("fixed width, %1, %2 columns").arg(f.sheetComma ? "comma sheet" : "point sheet").arg(columns);
        return f;
    }

    std::mt19937 random_;
    bool firstRow_ = true; // a column's first cell is never empty: it tells the column's kind
    bool markerRow_ = false; // the row of a column of markers that holds one
    bool markerSet_ = false; // the cell is a marker: its row is left out
    bool wordSet_ = false;   // the cell is an amount with a word after it
    // An empty cell of a file of one column is an empty line, which no file holds as data.
    bool oneColumn_ = false;
};

enum class Outcome { Direct, Proposed, Said, Named, Silent };

struct Tally {
    std::map<Outcome, int> outcomes;
    int expected = 0; // files a user expects to load: every column numbers or plainly none
    int unloaded = 0; // of them, files whose first call stops
    std::map<QString, std::pair<int, int>> byConvention; // files, silent misreads
    QStringList silent;
};

// The loaded columns against the file's numbers: equal, or different only where a word says
// how (cells in brackets read as formulas, the other decimal sign's reading).
bool loadedRight(const MatrixStore& store, const std::vector<std::vector<double>>& expected,
                 const std::vector<Kind>& kinds, bool bracketsSaid, QString& diff)
{
    const std::optional<int> id = store.findMatrix(QStringLiteral("m"), false);
    if (!id) {
        diff = QStringLiteral("no matrix");
        return false;
    }
    const MatrixField& field = store.field(*id);
    // Every row left out for its markers: no number to compare, whatever columns were taken.
    const auto empty = [](const auto& column) { return column.empty(); };
    if (!expected.empty() && std::all_of(expected.begin(), expected.end(), empty) &&
        std::all_of(field.columns.begin(), field.columns.end(), [](const FieldColumn& c) { return c.values.empty(); }))
        return true;
    if (field.columns.size() != expected.size()) {
        diff = QStringLiteral("%1 columns, %2 expected").arg(field.columns.size()).arg(expected.size());
        return false;
    }
    std::vector<Kind> numeric;
    for (const Kind k : kinds)
        if (holdsNumbers(k))
            numeric.push_back(k);
    for (size_t j = 0; j < expected.size(); ++j) {
        const std::vector<double>& got = field.columns[j].values;
        if (got.size() != expected[j].size()) {
            diff = QStringLiteral("column %1: %2 rows, %3 expected").arg(j + 1).arg(got.size()).arg(expected[j].size());
            return false;
        }
        for (size_t i = 0; i < got.size(); ++i) {
            const bool asFormula = bracketsSaid && numeric[j] == Kind::Bracketed && got[i] == -expected[j][i];
            if (got[i] != expected[j][i] && !asFormula) {
                diff = QStringLiteral("column %1, row %2: %3, expected %4")
                           .arg(j + 1).arg(i + 1).arg(got[i], 0, 'g', 17).arg(expected[j][i], 0, 'g', 17);
                return false;
            }
        }
    }
    return true;
}

Outcome judge(EvalDriver& driver, const Generator::File& file, const QString& path, QString& detail)
{
    const bool de = file.sheetComma;
    const auto right = [&](const QString& result, const QString& said) {
        const bool brackets = result.contains(de ? QStringLiteral("in Klammern") : QStringLiteral("in brackets"));
        return loadedRight(driver.state().matrices, file.columns, file.kinds, brackets, detail) ||
               said.contains(de ? QStringLiteral("sind die Zellen andere Zahlen")
                                : QStringLiteral("the cells are other numbers")) ||
               said.contains(de ? QStringLiteral("Mit dem Trennzeichen") : QStringLiteral("With the separator")) ||
               said.contains(de ? QStringLiteral("Mit Komma zwischen Zifferngruppen")
                                : QStringLiteral("With a comma between groups of digits")) ||
               result.contains(de ? QStringLiteral("als Formel gelesen, das ist")
                                  : QStringLiteral("were read as formulas, which gives")) ||
               result.contains(de ? QStringLiteral("in der | \u201Eoder\u201C ist")
                                  : QStringLiteral("in which | is \"or\"")) ||
               said.contains(de ? QStringLiteral("sto\u00DFen Zahlen ohne L\u00FCcke aneinander")
                                : QStringLiteral("numbers touch without a gap")) ||
               result.contains(de ? QStringLiteral("sind sie andere Zahlen")
                                  : QStringLiteral("they are other numbers"));
    };
    const QString first = driver.evaluateLine("m := load(" + path + ")");
    if (!first.startsWith("! ")) {
        if (loadedRight(driver.state().matrices, file.columns, file.kinds, false, detail))
            return Outcome::Direct;
        if (right(first, {}))
            return Outcome::Said;
        detail = "load(" + path + "): " + detail;
        return Outcome::Silent;
    }
    const QString call = proposedCall(first, path);
    if (call.isEmpty())
        return Outcome::Named;
    const QString second = driver.evaluateLine("m := load(" + call + ")");
    if (second.startsWith("! ")) {
        detail = second;
        return Outcome::Named;
    }
    QString why;
    if (!loadedRight(driver.state().matrices, file.columns, file.kinds,
                     second.contains(de ? QStringLiteral("in Klammern") : QStringLiteral("in brackets")), why)) {
        if (right(second, first))
            return Outcome::Said;
        detail = "load(" + call + "): " + why + "\n  first message: " + first.left(400);
        return Outcome::Silent;
    }
    return Outcome::Proposed;
}

unsigned seedOf()
{
    const char* s = std::getenv("ZV_DATAFILE_NET_SEED");
    return s ? unsigned(std::strtoul(s, nullptr, 10)) : 20261217u;
}

int filesOf()
{
    const char* s = std::getenv("ZV_DATAFILE_NET_FILES");
    return s ? std::atoi(s) : 600;
}

TEST_F(DataFileNet, RandomSpreadsheetFilesLoadRightOrSayWhy)
{
    const unsigned seed = seedOf();
    const int count = filesOf();
    Generator generator(seed);
    std::vector<Generator::File> files;
    for (int k = 0; k < count; ++k)
        files.push_back(generator.file());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Tally tally;
    // One driver at a time: the sheet's decimal sign is the program's setting.
    for (const bool comma : {false, true}) {
        EvalDriver driver({comma ? "de" : "en", "rad", comma ? "comma" : "point", ""});
        for (int k = 0; k < count; ++k) {
            const Generator::File& file = files[size_t(k)];
            if (file.sheetComma != comma)
                continue;
            const QString path = dir.filePath(QStringLiteral("n%1.csv").arg(k));
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file.bytes);
            out.close();
            QString detail;
            const Outcome outcome = judge(driver, file, path, detail);
            ++tally.outcomes[outcome];
            // A file a user expects to load: no sign a code page lost, no footer (load() reads
            // to the end of a file; the message gives the way round), no numbers that touch.
            const bool lostSigns = file.convention.windows1252 && file.bytes.contains('?');
            const bool footer = file.what.contains(QStringLiteral("footer"));
            const bool touching = file.what.startsWith(QStringLiteral("fixed width"));
            if (std::all_of(file.kinds.begin(), file.kinds.end(), plain) && !lostSigns && !footer && !touching) {
                ++tally.expected;
                if (outcome == Outcome::Named) {
                    ++tally.unloaded;
                    if (std::getenv("ZV_DATAFILE_NET_STOPS"))
                        std::printf("expected %d (%s)\n", k, qPrintable(file.what));
                }
            }
            auto& perConvention = tally.byConvention[QString::fromLatin1(file.convention.name)];
            ++perConvention.first;
            if (outcome == Outcome::Named && std::getenv("ZV_DATAFILE_NET_STOPS"))
                std::printf("stop %d (%s): %s\n", k, qPrintable(file.what),
                            qPrintable(detail.size() > 700 ? detail.left(300) + QStringLiteral(" \u2026 ") + detail.right(400)
                                                           : detail));
            if (outcome == Outcome::Silent) {
                ++perConvention.second;
                tally.silent << QStringLiteral("file %1 (%2): %3\n%4")
                                    .arg(k).arg(file.what, detail,
                                                QString::fromUtf8(file.bytes.left(600)));
            }
        }
    }
    std::printf("seed %u, %d files: %d loaded by load(file), %d by the first proposal, %d with a "
                "word on how, %d stopped at a named cell or line, %d silent misreads\n",
                seed, count, tally.outcomes[Outcome::Direct], tally.outcomes[Outcome::Proposed],
                tally.outcomes[Outcome::Said], tally.outcomes[Outcome::Named],
                tally.outcomes[Outcome::Silent]);
    std::printf("%d files a user expects to load, %d of them without a call that loads them (%.1f %%)\n",
                tally.expected, tally.unloaded,
                tally.expected > 0 ? 100.0 * tally.unloaded / tally.expected : 0.0);
    for (const auto& [name, counts] : tally.byConvention)
        std::printf("  %-14s %4d files, %d silent\n", qPrintable(name), counts.first, counts.second);
    EXPECT_LT(tally.unloaded, 0.02 * tally.expected);
    EXPECT_TRUE(tally.silent.isEmpty()) << tally.silent.mid(0, 40).join(QStringLiteral("\n\n")).toStdString();
}

} // namespace
