#include "worksheet/highlighter.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <limits>
#include <optional>

#include "engine/keywordargs.h"
#include "worksheet/keywords.h"
#include "worksheet/linestatements.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "services/names.h"
#include "services/rtfescape.h"

#include <QStringList>

#include <array>

namespace highlight {

namespace {

// A token "e" after a digit, sign, blank or decimal separator is the exponent of a number.
bool isExponentE(const QString& text, int tokenStart, const QString& token)
{
    if (tokenStart <= 1 || token.compare(u"e", Qt::CaseInsensitive) != 0)
        return false;
    const QChar before = text[tokenStart - 2];
    return before.isDigit() || before == u'+' || before == u'-' || before == u' ' ||
           before == u'.' || before == u',';
}

// The built-ins whose leading arguments are terms of the name that the argument behind them
// gives: how many terms they take, and whether the name may be left out ("x" then).
struct TermCall {
    int terms = 0;
    bool nameMayBeLeftOut = false;
};

std::optional<TermCall> termCallOf(QStringView function)
{
    static const std::pair<QLatin1String, TermCall> calls[] = {
        {QLatin1String("SUM"), {1, true}},      {QLatin1String("PROD"), {1, true}},
        {QLatin1String("int"), {1, true}},      {QLatin1String("diff"), {1, true}},
        {QLatin1String("fixP"), {1, true}},     {QLatin1String("animate"), {1, true}},
        {QLatin1String("plot"), {1, false}},    {QLatin1String("plotlogx"), {1, false}},
        {QLatin1String("plotlogy"), {1, false}}, {QLatin1String("plotlogxy"), {1, false}},
        {QLatin1String("hist"), {1, false}},    {QLatin1String("plotxy"), {2, false}},
        {QLatin1String("plotpolar"), {2, false}},
    };
    for (const auto& [name, call] : calls)
        if (function.compare(name, Qt::CaseInsensitive) == 0)
            return call;
    return std::nullopt;
}

// The arguments of the call whose "(" is at open, each [begin, end), up to its ")" or the end of
// the text.
std::vector<std::pair<qsizetype, qsizetype>> callArguments(const QString& text, qsizetype open)
{
    std::vector<std::pair<qsizetype, qsizetype>> args;
    int depth = 0;
    qsizetype begin = open + 1;
    for (qsizetype p = open + 1; p < text.size(); ++p) {
        const QChar c = text[p];
        if (c == u'(') {
            ++depth;
        } else if (c == u')' && depth > 0) {
            --depth;
        } else if ((c == u')' || c == u';') && depth == 0) {
            args.emplace_back(begin, p);
            if (c == u')')
                return args;
            begin = p + 1;
        }
    }
    args.emplace_back(begin, text.size());
    return args;
}

// The colour number of a name, 0 when it is not known.
int colourOf(const QString& text, int tokenStart, const QString& token, const KnownNames& names,
             const TermNames* termNames)
{
    if (termNames && isTextArgument(*termNames, tokenStart - 1))
        return Plain;
    if (names.state && names.state->tables.isBuiltinName(token))
        return Function;
    if (termNames && isTermName(*termNames, tokenStart - 1, token))
        return Plain;
    if (names.keywords && !names.keywords->keywordSyntax.value(token).isEmpty())
        return isExponentE(text, tokenStart, token) ? Plain : KnownName;
    if (!names.state)
        return Plain;
    if (names.state->userConsts.find(token) || names.state->userVars.Existence(token) ||
        names.state->matrices.isDataName(token))
        return KnownName;
    return Plain;
}

QString colourCode(int number)
{
    return QStringLiteral("\\cf%1 ").arg(number);
}

// One line of the document: known names and the comment wrapped in colour codes.
QString highlightedLine(const QString& line, const KnownNames& names)
{
    const qsizetype quote = line.indexOf(u'\'');
    const int limit = quote < 0 ? int(line.size()) : int(quote);
    const TermNames termNames = termNamesOf(line.left(limit));
    QString out;
    int done = 0; // 0-based end of what is written
    int start = 1;
    int t = 0;
    QString token;
    int colourNumber = 0;
    while (limit > 0 && start <= limit &&
           nextKnownToken(line, start, limit, t, token, colourNumber, names, &termNames)) {
        out += ComBas::rtfEscape(QStringView(line).mid(done, t - 1 - done));
        out += colourCode(colourNumber) + ComBas::rtfEscape(token) + colourCode(Plain);
        done = t - 1 + int(token.size());
        start = done + 1;
    }
    out += ComBas::rtfEscape(QStringView(line).mid(done, limit - done));
    if (quote >= 0)
        out += colourCode(Comment) + ComBas::rtfEscape(QStringView(line).mid(quote)) +
               colourCode(Plain);
    return out;
}

} // namespace

const std::array<RGBParts, 4>& highlightColors()
{
    static const std::array<RGBParts, 4> colours{
        {{0, 0, 0}, {0, 0, 255}, {74, 157, 47}, {192, 64, 0}}};
    return colours;
}

QColor colour(int number)
{
    const RGBParts& c = highlightColors().at(std::size_t(number));
    return QColor(c.red, c.green, c.blue);
}

QString colorTableRtf()
{
    QString table;
    for (const RGBParts& c : highlightColors())
        table += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red).arg(c.green).arg(c.blue);
    return table;
}

namespace {

// Name characters all lie below U+0100: a table of those, built once, keeps long lines cheap
// to colour.
const std::array<bool, 256>& nameCharTable()
{
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        for (int u = 0; u < 256; ++u)
            t[std::size_t(u)] = ComBas::nameChars.contains(QChar(u), Qt::CaseInsensitive);
        return t;
    }();
    return table;
}

// Whether a line holds a character that can begin a name: a name character but a digit.
bool holdsNameStart(QStringView text)
{
    const std::array<bool, 256>& table = nameCharTable();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 256 ? table[u] && !(u >= u'0' && u <= u'9') : isIdentifierChar(c) && !c.isDigit())
            return true;
    }
    return false;
}

} // namespace

bool isIdentifierChar(QChar c)
{
    return c.unicode() < 256 ? nameCharTable()[c.unicode()]
                             : ComBas::nameChars.contains(c, Qt::CaseInsensitive);
}

TermNames termNamesOf(const QString& formulaPart)
{
    TermNames found;
    // The locals of each statement hold in all of it, before and behind the "_$".
    QList<qsizetype> ends;
    const QStringList statements = lineStatements::split(formulaPart, &ends);
    qsizetype begin = 0;
    for (qsizetype k = 0; k < statements.size() && k < ends.size(); ++k) {
        const lineStatements::Locals locals = lineStatements::splitLocals(statements[k]);
        if (!locals.repeated && !locals.varList.isEmpty()) {
            for (const modParser::LocalDefinition& local :
                 modParser::splitLocalList(locals.varList))
                if (const QString name = local.name.trimmed(); !name.isEmpty())
                    found.push_back({begin, ends[k], name});
        }
        begin = ends[k] + 1;
    }
    // The variable of a term holds in the term and where the call names it.
    for (qsizetype i = 0; i < formulaPart.size();) {
        if (!isIdentifierChar(formulaPart[i]) || formulaPart[i].isDigit()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < formulaPart.size() && isIdentifierChar(formulaPart[end]))
            ++end;
        qsizetype open = end;
        while (open < formulaPart.size() && formulaPart[open] == u' ')
            ++open;
        const bool opens = open < formulaPart.size() && formulaPart[open] == u'(';
        const QStringView function = QStringView(formulaPart).mid(i, end - i);
        const std::optional<TermCall> call = opens ? termCallOf(function) : std::nullopt;
        // The arguments the evaluation reads as typed text (file names, option words, units,
        // labels, numerals) are never names.
        if (const TypedPositions texts = opens ? typedPositions(function.toString())
                                               : TypedPositions{};
            texts.any()) {
            const auto args = callArguments(formulaPart, open);
            for (std::size_t k = 0; k < args.size(); ++k)
                if (texts.holds(qsizetype(k)))
                    found.push_back({args[k].first, args[k].second, QString(), true});
        }
        if (call) {
            const auto args = callArguments(formulaPart, open);
            const std::size_t at = std::size_t(call->terms); // the name's argument
            const QString typed =
                args.size() > at
                    ? formulaPart.mid(args[at].first, args[at].second - args[at].first).trimmed()
                    : QString();
            const QString name =
                typed.isEmpty() && call->nameMayBeLeftOut ? QStringLiteral("x") : typed;
            for (std::size_t k = 0; !name.isEmpty() && k <= at && k < args.size(); ++k)
                found.push_back({args[k].first, args[k].second, name});
        }
        i = end;
    }
    return found;
}

bool isTermName(const TermNames& termNames, qsizetype at, const QString& name)
{
    return std::any_of(termNames.begin(), termNames.end(), [&](const TermName& t) {
        return t.begin <= at && at < t.end &&
               (t.text || name.compare(t.name, Qt::CaseInsensitive) == 0);
    });
}

bool isTextArgument(const TermNames& termNames, qsizetype at)
{
    return std::any_of(termNames.begin(), termNames.end(),
                       [at](const TermName& t) { return t.text && t.begin <= at && at < t.end; });
}

bool nextKnownToken(const QString& text, int start, int limit, int& tokenStart, QString& token,
                    int& colourNumber, const KnownNames& names, const TermNames* termNames)
{
    limit = std::min(limit, int(text.size()));
    int i = std::max(start, 1);
    while (i <= limit) {
        const QChar c = text[i - 1];
        if (!isIdentifierChar(c) || c.isDigit()) {
            ++i;
            continue;
        }
        int end = i;
        while (end < limit && isIdentifierChar(text[end]))
            ++end;
        const QString candidate = text.mid(i - 1, end - i + 1);
        const int number = colourOf(text, i, candidate, names, termNames);
        if (number != Plain) {
            tokenStart = i;
            token = candidate;
            colourNumber = number;
            return true;
        }
        i = end + 1;
    }
    return false;
}

QString highlightedRtf(const QString& text, const QString& fontName, int fontSize,
                       const KnownNames& names)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    for (QString& line : lines)
        line = highlightedLine(line, names);
    return QStringLiteral("{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fswiss MS Sans "
                          "Serif;}{\\f1\\froman\\fcharset2 Symbol;}{\\f2\\fmodern ") +
           ComBas::rtfEscape(fontName) + QStringLiteral(";}}\r\n{\\colortbl") + colorTableRtf() +
           QStringLiteral("}\r\n\\deflang1031\\pard\\plain\\f2\\fs") +
           QString::number(2 * fontSize) + u' ' + lines.join(QStringLiteral("\\par ")) +
           QStringLiteral("\\par}");
}

} // namespace highlight

namespace {

// While the lines of a document whose layout has not reached its end yet are coloured again,
// the layout rests: each recoloured line would lay the document out up to that line again.
// Afterwards the layout starts again from the top, in steps, as for a new document.
class LayoutRest {
public:
    explicit LayoutRest(QTextDocument& doc) : doc_(doc), page_(doc.pageSize())
    {
        // A plain-text layout lays out only the lines in view and has nothing to rest.
        resting_ = !qobject_cast<QPlainTextDocumentLayout*>(doc.documentLayout()) &&
                   !page_.isNull() && !doc.isEmpty() && doc.lastBlock().layout()->lineCount() == 0;
        if (resting_)
            doc_.setPageSize(QSizeF(0, 0));
    }
    ~LayoutRest()
    {
        if (resting_)
            doc_.setPageSize(page_);
    }
    LayoutRest(const LayoutRest&) = delete;
    LayoutRest& operator=(const LayoutRest&) = delete;

private:
    QTextDocument& doc_;
    QSizeF page_;
    bool resting_ = false;
};

} // namespace

namespace {

// The faulty pieces of a line and the text they were found in.
struct FaultMarks : QTextBlockUserData {
    QString text;
    std::vector<std::pair<qsizetype, qsizetype>> pieces;
};

const FaultMarks* marksOf(const QTextBlock& line)
{
    return dynamic_cast<const FaultMarks*>(line.userData());
}

} // namespace

void highlight::markFaults(QTextBlock line,
                           const std::vector<std::pair<qsizetype, qsizetype>>& pieces)
{
    if (!line.isValid() || (pieces.empty() && !marksOf(line)))
        return;
    if (pieces.empty()) {
        line.setUserData(nullptr);
    } else {
        auto* marks = new FaultMarks;
        marks->text = line.text();
        marks->pieces = pieces;
        line.setUserData(marks);
    }
    if (auto* colouring = line.document()->findChild<WorksheetHighlighter*>(
            QString(), Qt::FindDirectChildrenOnly))
        colouring->rehighlightBlock(line);
}

std::vector<std::pair<qsizetype, qsizetype>> highlight::faultsOf(const QTextBlock& line)
{
    const FaultMarks* marks = marksOf(line);
    return marks && marks->text == line.text() ? marks->pieces
                                               : std::vector<std::pair<qsizetype, qsizetype>>{};
}

WorksheetHighlighter::WorksheetHighlighter(QTextDocument* document, highlight::KnownNames names)
    : QSyntaxHighlighter(document), names_(names)
{
}

void WorksheetHighlighter::highlightBlock(const QString& text)
{
    const qsizetype quote = text.indexOf(u'\'');
    const int limit = quote < 0 ? int(text.size()) : int(quote);
    // A line without a name (a row of a matrix result) has nothing to colour: its terms are
    // not looked for.
    if (quote < 0 && !highlight::holdsNameStart(text)) {
        markFaults(text);
        return;
    }
    const highlight::TermNames termNames = highlight::termNamesOf(text.left(limit));
    int start = 1;
    int t = 0;
    QString token;
    int number = 0;
    while (start <= limit &&
           highlight::nextKnownToken(text, start, limit, t, token, number, names_, &termNames)) {
        setFormat(t - 1, int(token.size()), highlight::colour(number));
        start = t + int(token.size());
    }
    if (quote >= 0)
        setFormat(int(quote), int(text.size() - quote), highlight::colour(highlight::Comment));
    markFaults(text);
}

// The marks of a line stay until its text changes.
void WorksheetHighlighter::markFaults(const QString& text)
{
    const auto* marks = dynamic_cast<const FaultMarks*>(currentBlockUserData());
    if (!marks)
        return;
    if (marks->text != text) {
        setCurrentBlockUserData(nullptr);
        return;
    }
    for (const auto& [begin, end] : marks->pieces) {
        for (qsizetype i = std::max<qsizetype>(begin, 0); i < std::min(end, text.size()); ++i) {
            QTextCharFormat marked = format(int(i));
            marked.setUnderlineStyle(QTextCharFormat::WaveUnderline);
            marked.setUnderlineColor(Qt::red);
            setFormat(int(i), 1, marked);
        }
    }
}

void WorksheetHighlighter::rehighlightNames(const QStringList& names)
{
    if (names.isEmpty())
        return;
    const LayoutRest rest(*document());
    int coloured = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (std::any_of(names.begin(), names.end(), [&text](const QString& name) {
                return text.contains(name, Qt::CaseInsensitive);
            })) {
            // Beyond as many lines as a whole colouring takes at once, the rest when shown.
            if (++coloured > kColourAtOnce) {
                recolourWhenShown();
                return;
            }
            rehighlightBlock(block);
        }
    }
}

void WorksheetHighlighter::rehighlightAll()
{
    if (document()->blockCount() > kColourAtOnce) {
        recolourWhenShown();
        return;
    }
    const LayoutRest rest(*document());
    rehighlight();
}

void WorksheetHighlighter::recolourWhenShown()
{
    generation_ = generation_ == std::numeric_limits<int>::max() ? 0 : generation_ + 1;
    // The editor paints again, colouring the lines it shows.
    document()->documentLayout()->update();
}

WorksheetHighlighter::Held::Held(QTextDocument& document)
    : colouring_(document.findChild<WorksheetHighlighter*>(QString(), Qt::FindDirectChildrenOnly))
{
    // Nested holds: the outer one colours.
    if (!colouring_ || !QObject::disconnect(&document, SIGNAL(contentsChange(int, int, int)),
                                            colouring_, SLOT(_q_reformatBlocks(int, int, int)))) {
        colouring_ = nullptr;
        return;
    }
    changes_ = QObject::connect(&document, &QTextDocument::contentsChange,
                                [this](int from, int removed, int added) {
                                    if (from_ < 0 || from > end_) {
                                        from_ = from_ < 0 ? from : std::min(from_, from);
                                        end_ = std::max(end_, from + added);
                                        return;
                                    }
                                    from_ = std::min(from_, from);
                                    end_ = std::max(std::max(end_, from + removed) - removed + added,
                                                    from + added);
                                });
}

WorksheetHighlighter::Held::~Held()
{
    if (!colouring_)
        return;
    QObject::disconnect(changes_);
    QTextDocument& doc = *colouring_->document();
    QObject::connect(&doc, SIGNAL(contentsChange(int, int, int)), colouring_,
                     SLOT(_q_reformatBlocks(int, int, int)));
    if (from_ < 0)
        return;
    const QTextBlock last = doc.findBlock(std::min(end_, doc.characterCount() - 1));
    for (QTextBlock block = doc.findBlock(from_); block.isValid(); block = block.next()) {
        // A line without a name, a comment or marks (a row of a matrix result) that holds no
        // colours yet keeps none: it is not coloured at all.
        bool nothingToColour = !block.userData() && block.layout()->formats().isEmpty();
        if (nothingToColour) {
            const QString text = block.text();
            nothingToColour = !text.contains(u'\'') && !highlight::holdsNameStart(text);
        }
        if (!nothingToColour)
            colouring_->rehighlightBlock(block);
        if (block == last)
            break;
    }
}

void WorksheetHighlighter::colourRange(int from, int to)
{
    const QTextBlock end = document()->findBlock(std::max(from, to));
    for (QTextBlock block = document()->findBlock(from); block.isValid(); block = block.next()) {
        if (block.userState() != generation_) {
            // The state is set after the colouring: a state changed by it would colour the
            // next line as well, and so on to the end.
            rehighlightBlock(block);
            block.setUserState(generation_);
        }
        if (block == end)
            break;
    }
}
