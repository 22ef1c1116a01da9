/*
 * Reads rich text, as UTF-16 or as bytes, into a QTextDocument. readDocument checks the opening,
 * then a Tokenizer cuts the input into braces, control words and characters and hands them to an
 * Interpreter, which keeps a stack of group states. Text waits in stages: undecoded bytes in
 * pendingBytes_, characters of one format in run_, and a paragraph end in pendingBreak_. These
 * must be emptied in that order and before the state they depend on changes, which is why the
 * Interpreter's token methods begin with a flush and finish() ends with one.
 */
#include "platform/ui/rtfreader.h"

#include "platform/ui/rtfcharsets.h"

#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace rtf {
namespace {

constexpr int kMaxDepth = 1000;    // deeper groups share the state of the deepest kept one
constexpr int kMaxWordLength = 32; // longer control words are unknown
constexpr int kMaxTabStops = 32;
// Larger parameters stop at this value, which still fits an int when negated.
constexpr int kMaxParam = 0x7fffffff;
constexpr int kMaxHalfPoints = 3276;
constexpr int kMaxTwips = 31680;
// Half an inch: 720 / 15 = 48 layout pixels.
constexpr int kDefaultTab = 720;
constexpr double kTwipsPerPixel = 15.0; // a twip is 1/1440 inch, a layout pixel 1/96

// What a control word does, not how it is spelled: strike and striked share one value, and
// Character covers the words that merely stand for the character in their table entry.
enum class Word : uint8_t {
    FontTable,
    ColorTable,
    SkipDestination,
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCodePage,
    DefaultFont,
    DefaultTab,
    UnicodeSkip,
    Unicode,
    Font,
    FontCharset,
    FontCodePage,
    Red,
    Green,
    Blue,
    Plain,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    Hidden,
    Foreground,
    Background,
    FontSize,
    Super,
    Sub,
    NoSuperSub,
    Up,
    Down,
    Pard,
    Par,
    TabStop,
    AlignLeft,
    AlignRight,
    AlignCenter,
    AlignJustify,
    Character,
};

struct WordEntry {
    std::string_view name;
    Word word;
    char16_t character = 0;
};

// Built and sorted once. findWord searches by halves and relies on the sort, so new words may be
// added anywhere above it. A name longer than kMaxWordLength would never be found.
const std::vector<WordEntry>& wordTable() {
    static const std::vector<WordEntry> table = [] {
        std::vector<WordEntry> t = {
            {"fonttbl", Word::FontTable},
            {"colortbl", Word::ColorTable},
            {"ansi", Word::Ansi},
            {"mac", Word::Mac},
            {"pc", Word::Pc},
            {"pca", Word::Pca},
            {"ansicpg", Word::AnsiCodePage},
            {"deff", Word::DefaultFont},
            {"deftab", Word::DefaultTab},
            {"uc", Word::UnicodeSkip},
            {"u", Word::Unicode},
            {"f", Word::Font},
            {"fcharset", Word::FontCharset},
            {"cpg", Word::FontCodePage},
            {"red", Word::Red},
            {"green", Word::Green},
            {"blue", Word::Blue},
            {"plain", Word::Plain},
            {"b", Word::Bold},
            {"i", Word::Italic},
            {"ulnone", Word::UnderlineNone},
            {"strike", Word::Strike},
            {"striked", Word::Strike},
            {"v", Word::Hidden},
            {"cf", Word::Foreground},
            {"cb", Word::Background},
            {"highlight", Word::Background},
            {"chcbpat", Word::Background},
            {"fs", Word::FontSize},
            {"super", Word::Super},
            {"sub", Word::Sub},
            {"nosupersub", Word::NoSuperSub},
            {"up", Word::Up},
            {"dn", Word::Down},
            {"pard", Word::Pard},
            {"par", Word::Par},
            {"sect", Word::Par},
            {"page", Word::Par},
            {"row", Word::Par},
            {"tx", Word::TabStop},
            {"ql", Word::AlignLeft},
            {"qr", Word::AlignRight},
            {"qc", Word::AlignCenter},
            {"qj", Word::AlignJustify},
            {"tab", Word::Character, u'\t'},
            {"cell", Word::Character, u'\t'},
            {"line", Word::Character, 0x2028},
            {"emdash", Word::Character, 0x2014},
            {"endash", Word::Character, 0x2013},
            {"emspace", Word::Character, 0x2003},
            {"enspace", Word::Character, 0x2002},
            {"qmspace", Word::Character, 0x2005},
            {"bullet", Word::Character, 0x2022},
            {"lquote", Word::Character, 0x2018},
            {"rquote", Word::Character, 0x2019},
            {"ldblquote", Word::Character, 0x201C},
            {"rdblquote", Word::Character, 0x201D},
            {"zwj", Word::Character, 0x200D},
            {"zwnj", Word::Character, 0x200C},
            {"ltrmark", Word::Character, 0x200E},
            {"rtlmark", Word::Character, 0x200F},
        };
        // Underline styles all become the one plain underline.
        for (std::string_view ul : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave",
                                    "ulldash", "ulth", "ulthd", "ulthdash", "ulthdashd",
                                    "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"})
            t.push_back({ul, Word::Underline});
        // Destinations whose text is not part of the document.
        for (std::string_view skip : {"info",     "stylesheet", "pict",      "fldinst",
                                      "header",   "headerl",    "headerr",   "headerf",
                                      "footer",   "footerl",    "footerr",   "footerf",
                                      "footnote", "annotation", "atnid",     "atnauthor",
                                      "objdata",  "objclass",   "objname",   "xe",
                                      "tc",       "txe",        "rxe",       "template",
                                      "filetbl",  "revtbl",     "listtable", "listoverridetable",
                                      "rsidtbl",  "pn",         "ftnsep",    "ftnsepc",
                                      "ftncn",    "aftnsep",    "aftnsepc",  "aftncn",
                                      "fchars",   "lchars",     "do",        "bkmkstart",
                                      "bkmkend",  "nonshppict", "pgdsctbl",  "generator"})
            t.push_back({skip, Word::SkipDestination});
        std::sort(t.begin(), t.end(),
                  [](const WordEntry& a, const WordEntry& b) { return a.name < b.name; });
        return t;
    }();
    return table;
}

// Null for an unknown word. The search gives the first name not below the one asked for, so
// equality is still checked: "fo" lands on "fonttbl" and is refused.
const WordEntry* findWord(std::string_view name) {
    const auto& table = wordTable();
    auto it = std::lower_bound(table.begin(), table.end(), name,
                               [](const WordEntry& e, std::string_view n) { return e.name < n; });
    return it != table.end() && it->name == name ? &*it : nullptr;
}

// Two characters share a run when these are equal, and formatOf keys its cache by them. A new
// field must therefore also be carried into the format there.
struct CharState {
    int font = -1; // -1: the default font of \deffN
    // 24 half points are 12 points.
    int size = 24; // half points
    // An index into the colour table, as is background; 0 sets no colour.
    int foreground = 0;
    int background = 0;
    int upDown = 0;            // half points, up positive
    uint8_t verticalAlign = 0; // 0 normal, 1 super, 2 sub
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false; // \v: text that is never shown
    bool operator==(const CharState&) const = default;
};

struct ParaState {
    // The comparison below covers the unused slots too. They stay zero because stops are only
    // added, or the whole state is replaced.
    std::array<int, kMaxTabStops> tabs{}; // twips, ascending
    uint8_t tabCount = 0;
    uint8_t align = 0; // 0 left, 1 right, 2 centre, 3 justified
    bool operator==(const ParaState&) const = default;
};

enum class Destination : uint8_t { Text, Skip, FontTable, ColorTable };

// The state a brace saves: opening a group copies it and closing drops the copy, which brings back
// the outer formatting.
struct Group {
    CharState ch;
    ParaState para;
    Destination destination = Destination::Text;
    int unicodeSkip = 1;
};

// As commitFont fills it, at most one of symbol and ownCodes is set, and then codePage is 0.
struct Font {
    QString name;
    int codePage = 0;      // 0: the document's
    bool symbol = false;   // the Symbol font: its codes map to Unicode
    bool ownCodes = false; // another font with a symbol charset: codes kept as they are
};

int clampInt(int v, int lo, int hi) {
    return std::clamp(v, lo, hi);
}

// Interprets the token stream of one document and builds the QTextDocument.
class Interpreter {
public:
    // The edit block opened here is closed by finish(), which must therefore run once for each
    // Interpreter.
    explicit Interpreter(QTextDocument& doc) : doc_(doc), cursor_(&doc) {
        cursor_.beginEditBlock();
    }

    // True once the outermost group has closed; the Tokenizer then ignores what follows.
    bool done() const { return done_; }
    void markIncomplete() { incomplete_ = true; }

    ReadResult finish() {
        flushBytes();
        flushRun();
        // With a break still pending, the last paragraph already has its format and no text came
        // after it, so the break is dropped: "{\rtf1 a\par}" gives one block, "{\rtf1 a\par b}"
        // two. Otherwise the last paragraph had no \par and takes its format from the group still
        // open, or from the one closed last.
        if (!pendingBreak_ && !stack_.empty())
            applyParagraph(stack_.back().para);
        else if (!pendingBreak_ && lastPara_)
            applyParagraph(*lastPara_);
        cursor_.endEditBlock();
        QTextOption option = doc_.defaultTextOption();
        option.setTabStopDistance(defaultTab_ / kTwipsPerPixel);
        doc_.setDefaultTextOption(option);
        // Complete means that the outermost group was seen and closed and nothing was marked as
        // damaged on the way.
        return {true, !incomplete_ && stack_.empty() && overflow_ == 0 && rootSeen_};
    }

    void groupOpen() {
        flushBytes();
        skipPending_ = 0;
        // Groups past the limit are only counted, so that their closing braces pair up with them
        // and not with kept groups.
        if (overflow_ > 0 || int(stack_.size()) >= kMaxDepth) {
            ++overflow_;
            incomplete_ = true;
            return;
        }
        if (stack_.empty()) {
            rootSeen_ = true;
            stack_.emplace_back();
        } else {
            stack_.push_back(stack_.back());
        }
    }

    void groupClose() {
        flushBytes();
        skipPending_ = 0;
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        if (stack_.empty()) return;
        const Group& g = stack_.back();
        // An entry normally ends with a semicolon; this stores a last one that lacks it. The
        // colour table below is treated alike.
        if (g.destination == Destination::FontTable && fontOpen_) commitFont();
        if (g.destination == Destination::ColorTable && colorAny_) commitColor();
        // The stack is empty after the outermost group, and finish() still needs its paragraph
        // state.
        lastPara_ = g.para;
        stack_.pop_back();
        // The outer group's format is in force again, so the next character must be compared with
        // the run.
        formatChanged_ = true;
        if (stack_.empty()) done_ = true;
    }

    // A character that stands for itself (in byte input, one below 128).
    void literal(char16_t c) {
        if (takeSkipped() || stack_.empty()) return;
        if (!pendingBytes_.isEmpty()) {
            // In these code pages a second byte can be below 128 and be written as a plain letter:
            // in Shift_JIS \'83A is the bytes 83 41, one katakana. The letter joins the pending
            // bytes, and the decoder settles whether it belongs to a pair.
            if (multiByteCodePage(pendingCodePage_) && c >= 0x20 && c < 0x80) {
                pendingBytes_.append(char(c)); // trail byte of a double-byte character
                return;
            }
            // The waiting bytes stand before this character and must go out first.
            flushBytes();
        }
        appendText(mapFontCode(c));
    }

    // A byte in the current code page: \'hh, or a byte above 127 of byte input.
    void byte(uchar b) {
        if (takeSkipped() || stack_.empty()) return;
        const Group& g = stack_.back();
        if (g.destination == Destination::Skip) return;
        if (g.destination == Destination::Text) {
            // In a symbol font the byte is a glyph code and must not pass through a code page.
            if (const Font* font = fontOf(g.ch.font); font && (font->symbol || font->ownCodes)) {
                flushBytes();
                appendText(mapFontCode(b));
                return;
            }
        }
        const int codePage = currentCodePage();
        // Bytes of two code pages cannot be decoded in one piece.
        if (!pendingBytes_.isEmpty() && pendingCodePage_ != codePage) flushBytes();
        pendingCodePage_ = codePage;
        // Kept and not decoded at once, because a double-byte character may arrive as two escapes:
        // \'82\'a0 is one hiragana in Shift_JIS.
        pendingBytes_.append(char(b));
    }

    // A backslash before a raw line break stands for \par.
    void lineBreakSymbol() { controlWord(findWord("par"), false, 0); }

    void controlSymbol(char16_t c) {
        flushBytes();
        if (takeSkipped() || stack_.empty()) return;
        Group& g = stack_.back();
        switch (c) {
        // Marks a destination a reader may pass over when it does not know it. Here the group is
        // skipped whatever word follows.
        case u'*':
            g.destination = Destination::Skip;
            break;
        // The next three are the non-breaking space, the optional hyphen and the non-breaking
        // hyphen.
        case u'~':
            appendText(0x00A0);
            break;
        case u'-':
            appendText(0x00AD);
            break;
        case u'_':
            appendText(0x2011);
            break;
        case u'{':
        case u'}':
        case u'\\':
            appendText(c);
            break;
        default:
            break; // \| \: and unknown symbols
        }
    }

    void controlWord(const WordEntry* entry, bool hasParam, int param) {
        flushBytes();
        if (takeSkipped() || stack_.empty() || !entry) return;
        Group& g = stack_.back();
        // Groups opened inside a skipped one copy its destination, so no word in them can bring
        // text back.
        if (g.destination == Destination::Skip) return;
        const Word word = entry->word;
        // The helpers are tried in turn and the first that knows the word ends the search; the
        // switch below keeps the words about the document and its characters.
        if (characterWord(g, word, hasParam, param) || paragraphWord(g, word, hasParam, param) ||
            tableWord(g, word, param))
            return;
        switch (word) {
        case Word::SkipDestination:
            g.destination = Destination::Skip;
            break;
        case Word::Ansi:
            codePage_ = 1252;
            break;
        case Word::Mac:
            codePage_ = 10000;
            break;
        case Word::Pc:
            codePage_ = 437;
            break;
        case Word::Pca:
            codePage_ = 850;
            break;
        case Word::AnsiCodePage:
            codePage_ = hasParam && param > 0 ? clampInt(param, 1, 65535) : 1252;
            break;
        case Word::DefaultFont:
            defaultFont_ = param;
            fontCacheValid_ = false;
            break;
        case Word::DefaultTab:
            defaultTab_ = hasParam && param > 0 ? clampInt(param, 1, kMaxTwips) : kDefaultTab;
            break;
        case Word::UnicodeSkip:
            g.unicodeSkip = hasParam ? clampInt(param, 0, 16) : 1;
            break;
        case Word::Unicode:
            if (hasParam) {
                appendText(mapFontCode(
                    char16_t(param < 0 ? std::max(param + 65536, 0) : std::min(param, 65535))));
                skipPending_ = g.unicodeSkip;
            }
            break;
        case Word::Character:
            appendText(entry->character);
            break;
        default:
            break;
        }
    }

private:
    // Character formatting words; true when the word was one of them.
    bool characterWord(Group& g, Word word, bool hasParam, int param) {
        CharState& ch = g.ch;
        // A switch word without a number, or with one other than 0, turns on: \b and \b1 start
        // bold, \b0 ends it.
        const bool on = !hasParam || param != 0;
        switch (word) {
        case Word::Plain:
            // Also returns to the default font and ends hidden text.
            ch = CharState{};
            break;
        case Word::Bold:
            ch.bold = on;
            break;
        case Word::Italic:
            ch.italic = on;
            break;
        case Word::Underline:
            ch.underline = on;
            break;
        case Word::UnderlineNone:
            ch.underline = false;
            break;
        case Word::Strike:
            ch.strike = on;
            break;
        case Word::Hidden:
            ch.hidden = on;
            break;
        case Word::Foreground:
            ch.foreground = std::max(param, 0);
            break;
        case Word::Background:
            ch.background = std::max(param, 0);
            break;
        case Word::FontSize:
            // Kept at 1 or more because formatOf divides by the size.
            ch.size = hasParam ? clampInt(param, 1, kMaxHalfPoints) : 24;
            break;
        case Word::Super:
            ch.verticalAlign = on ? 1 : 0;
            break;
        case Word::Sub:
            ch.verticalAlign = on ? 2 : 0;
            break;
        case Word::NoSuperSub:
            ch.verticalAlign = 0;
            break;
        case Word::Up:
            ch.upDown = hasParam ? clampInt(param, -kMaxHalfPoints, kMaxHalfPoints) : 6;
            break;
        case Word::Down:
            // Stored as a negative rise: \dn4 gives -4, and \dn alone -6.
            ch.upDown = -(hasParam ? clampInt(param, -kMaxHalfPoints, kMaxHalfPoints) : 6);
            break;
        default:
            return false;
        }
        // Says only that the format may differ; appendText compares before it starts a new run.
        formatChanged_ = true;
        return true;
    }

    // Paragraph words; true when the word was one of them.
    bool paragraphWord(Group& g, Word word, bool hasParam, int param) {
        switch (word) {
        case Word::Pard:
            g.para = ParaState{};
            break;
        case Word::Par:
            // In a table, in a skipped group or in hidden text the word makes no paragraph.
            if (g.destination == Destination::Text && !g.ch.hidden) paragraphBreak();
            break;
        case Word::TabStop:
            addTabStop(g.para, hasParam ? clampInt(param, 0, kMaxTwips) : 0);
            break;
        case Word::AlignLeft:
            g.para.align = 0;
            break;
        case Word::AlignRight:
            g.para.align = 1;
            break;
        case Word::AlignCenter:
            g.para.align = 2;
            break;
        case Word::AlignJustify:
            g.para.align = 3;
            break;
        default:
            return false;
        }
        return true;
    }

    // Words of the font and colour tables; true when the word was one of them.
    bool tableWord(Group& g, Word word, int param) {
        switch (word) {
        case Word::FontTable:
            g.destination = Destination::FontTable;
            break;
        case Word::ColorTable:
            g.destination = Destination::ColorTable;
            // Clears parts left over from colour words met before the table.
            colorAny_ = false;
            red_ = green_ = blue_ = 0;
            break;
        case Word::Font:
            // The same word starts an entry inside the font table and selects a font elsewhere.
            if (g.destination == Destination::FontTable) {
                startFont(param);
            } else {
                g.ch.font = param;
                formatChanged_ = true;
            }
            break;
        case Word::FontCharset:
            // This and the code page below only fill the entry being built; commitFont reads them
            // and startFont resets them.
            fontCharset_ = param;
            break;
        case Word::FontCodePage:
            fontCodePage_ = clampInt(param, 0, 65535);
            break;
        case Word::Red:
            setColorPart(red_, param);
            break;
        case Word::Green:
            setColorPart(green_, param);
            break;
        case Word::Blue:
            setColorPart(blue_, param);
            break;
        default:
            return false;
        }
        return true;
    }

    bool takeSkipped() {
        if (skipPending_ <= 0) return false;
        --skipPending_;
        return true;
    }

    // Code pages in which a character can take two bytes. One left out here would have its plain
    // trail bytes split off by literal().
    static bool multiByteCodePage(int codePage) {
        return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 ||
               codePage == 1361;
    }

    // Remembers the last lookup, a missing font included. The pointer leads into fonts_, where an
    // insertion may move the entries, so commitFont has to invalidate it.
    const Font* fontOf(int number) {
        if (number < 0) number = defaultFont_;
        if (!fontCacheValid_ || number != cachedFontNumber_) {
            auto it = fonts_.constFind(number);
            cachedFont_ = it == fonts_.constEnd() ? nullptr : &it.value();
            cachedFontNumber_ = number;
            fontCacheValid_ = true;
        }
        return cachedFont_;
    }

    int currentCodePage() {
        const Group& g = stack_.back();
        // Font names in the font table are decoded by the document's code page, not by that of a
        // selected font.
        if (g.destination == Destination::Text) {
            if (const Font* font = fontOf(g.ch.font); font && font->codePage > 0)
                return font->codePage;
        }
        return codePage_;
    }

    // Codes of a symbol font (Symbol's to Unicode, other symbol fonts' kept as single bytes).
    char16_t mapFontCode(char16_t c) {
        const Group& g = stack_.back();
        // Tabs and other control characters mean the same in a symbol font.
        if (g.destination != Destination::Text || c < 0x20) return c;
        const Font* font = fontOf(g.ch.font);
        if (!font || !(font->symbol || font->ownCodes)) return c;
        if (font->symbol) return symbolToUnicode(c);
        return c >= 0xF020 && c <= 0xF0FF ? char16_t(c - 0xF000) : c;
    }

    // The decoded text goes to the group now on top of the stack. It must therefore run before a
    // group opens or closes and before a word changes the state.
    void flushBytes() {
        if (pendingBytes_.isEmpty()) return;
        const QString text = decodeCodePage(pendingBytes_, pendingCodePage_);
        pendingBytes_.clear();
        for (QChar c : text)
            appendText(c.unicode());
    }

    // Sends a character where the group's destination wants it: the colour table heeds only
    // semicolons, the font table gathers a name up to one, and document text goes on to the
    // current run.
    void appendText(char16_t c) {
        const Group& g = stack_.back();
        switch (g.destination) {
        case Destination::Skip:
            return;
        case Destination::ColorTable:
            if (c == u';') commitColor();
            return;
        case Destination::FontTable:
            if (c == u';')
                commitFont();
            else if (fontOpen_)
                fontName_.append(QChar(c));
            return;
        case Destination::Text:
            break;
        }
        if (g.ch.hidden)
            return;
        // Characters a QTextDocument uses for its own structure, and other controls.
        if ((c < 0x20 && c != u'\t') || c == 0xFFFC || c == 0xFFFE || c == 0xFFFF ||
            (c >= 0xFDD0 && c <= 0xFDEF))
            return;
        // Unicode's paragraph separator acts as \par. The line separator 0x2028 passes on into the
        // run and stays within the paragraph.
        if (c == 0x2029) {
            paragraphBreak();
            return;
        }
        if (pendingBreak_) {
            // The block is made only now that text follows the break. It inherits the format of
            // the block before, so blockPara_ still describes it.
            cursor_.insertBlock();
            pendingBreak_ = false;
        }
        // The states are compared only at the start of a run or after a possible change, not for
        // each character. In "a{\b}b" nothing differs in the end and both letters stay in one run.
        if (formatChanged_ || run_.isEmpty()) {
            if (g.ch != runState_) {
                flushRun();
                runState_ = g.ch;
            }
            formatChanged_ = false;
        }
        run_.append(QChar(c));
    }

    // A paragraph takes the format in force at its \par, so the format is set here and not at its
    // first character. A break still pending means an empty paragraph, which gets its block now:
    // "a\par\par b" gives three blocks.
    void paragraphBreak() {
        flushRun();
        if (pendingBreak_) cursor_.insertBlock();
        applyParagraph(stack_.back().para);
        pendingBreak_ = true;
    }

    void applyParagraph(const ParaState& para) {
        // The flag makes sure the first block gets its format even when that equals the default
        // state.
        if (blockParaSet_ && para == blockPara_) return;
        QTextBlockFormat format;
        QList<QTextOption::Tab> tabs;
        for (int i = 0; i < para.tabCount; ++i)
            tabs.append(QTextOption::Tab(para.tabs[i] / kTwipsPerPixel, QTextOption::LeftTab));
        format.setTabPositions(tabs);
        // In the order of the numbers in ParaState::align.
        static constexpr Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter,
                                                   Qt::AlignJustify};
        format.setAlignment(kAlign[para.align]);
        cursor_.setBlockFormat(format);
        blockPara_ = para;
        blockParaSet_ = true;
    }

    // Keeps the stops ascending. A duplicate is dropped, as is a stop beyond the 32nd. Adding 1440
    // to 720 and 2160 moves 2160 up one place and writes 1440 between them.
    static void addTabStop(ParaState& para, int twips) {
        auto begin = para.tabs.begin();
        auto end = begin + para.tabCount;
        auto it = std::lower_bound(begin, end, twips);
        if ((it != end && *it == twips) || para.tabCount >= kMaxTabStops) return;
        std::move_backward(it, end, end + 1);
        *it = twips;
        ++para.tabCount;
    }

    void flushRun() {
        if (run_.isEmpty()) return;
        // Uses the state stored with the run, because the group's own may already have changed.
        cursor_.insertText(run_, formatOf(runState_));
        run_.clear();
    }

    QTextCharFormat formatOf(const CharState& st) {
        // A short list searched in order is enough for the few formats in use at a time. When it
        // holds 16, the oldest goes.
        for (const auto& cached : formatCache_) {
            if (cached.first == st) return cached.second;
        }
        QTextCharFormat f;
        if (const Font* font = fontOf(st.font); font && !font->name.isEmpty())
            f.setFontFamilies({font->name});
        f.setFontPointSize(st.size / 2.0);
        f.setFontWeight(st.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(st.italic);
        f.setFontUnderline(st.underline);
        f.setFontStrikeOut(st.strike);
        if (const QColor c = colorAt(st.foreground); c.isValid()) f.setForeground(c);
        if (const QColor c = colorAt(st.background); c.isValid()) f.setBackground(c);
        if (st.verticalAlign == 1)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (st.verticalAlign == 2)
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (st.upDown != 0) f.setBaselineOffset(100.0 * st.upDown / st.size);
        if (formatCache_.size() >= 16) formatCache_.erase(formatCache_.begin());
        formatCache_.emplace_back(st, f);
        return f;
    }

    QColor colorAt(int index) const {
        // Index 0 and indexes past the table give an invalid colour, which formatOf leaves unset.
        return index > 0 && index < int(colors_.size()) ? colors_[index] : QColor();
    }

    void startFont(int number) {
        // Stores an entry that ended without a semicolon before its fields are overwritten.
        if (fontOpen_) commitFont();
        fontNumber_ = number;
        fontCharset_ = -1;
        fontCodePage_ = 0;
        fontName_.clear();
        fontOpen_ = true;
    }

    void commitFont() {
        // The entry may already be stored, since a semicolon and the end of the group both lead
        // here.
        if (!fontOpen_) return;
        Font font;
        font.name = fontName_.trimmed();
        // An explicit \cpg wins over the charset.
        font.codePage = fontCodePage_ > 0 ? fontCodePage_ : codePageOfCharset(fontCharset_);
        // The symbol marker is turned into one of the two flags and removed, so it is never used
        // as a code page for decoding.
        if (font.codePage == symbolCodePage) {
            font.symbol = font.name.compare(u"Symbol", Qt::CaseInsensitive) == 0;
            font.ownCodes = !font.symbol;
            font.codePage = 0;
        }
        fonts_.insert(fontNumber_, font);
        fontOpen_ = false;
        // The stored number may replace an earlier font, so neither the remembered pointer nor the
        // finished formats can be kept.
        fontCacheValid_ = false;
        formatCache_.clear();
    }

    void setColorPart(int& part, int value) {
        part = clampInt(value, 0, 255);
        // Sets an entry with colour values apart from an empty one, even when all of them are 0.
        colorAny_ = true;
    }

    void commitColor() {
        // An entry without parts is the automatic colour. "{\colortbl;\red255\green0\blue0;}"
        // stores an invalid colour at 0 and red at 1, so \cf1 is red and \cf0 sets none.
        colors_.push_back(colorAny_ ? QColor(red_, green_, blue_) : QColor());
        colorAny_ = false;
        red_ = green_ = blue_ = 0;
        formatCache_.clear();
    }

    QTextDocument& doc_;
    QTextCursor cursor_;
    // Empty before the first brace and after the last one; code that reads back() relies on a
    // group being open.
    std::vector<Group> stack_;
    // Open groups beyond kMaxDepth, which have no entry in stack_.
    int overflow_ = 0;
    bool rootSeen_ = false;
    bool done_ = false;
    bool incomplete_ = false;
    int skipPending_ = 0;

    int codePage_ = 1252;
    int defaultFont_ = 0;
    int defaultTab_ = kDefaultTab;

    QHash<int, Font> fonts_;
    bool fontOpen_ = false;
    int fontNumber_ = 0;
    int fontCharset_ = -1;
    int fontCodePage_ = 0;
    QString fontName_;
    bool fontCacheValid_ = false;
    int cachedFontNumber_ = 0;
    const Font* cachedFont_ = nullptr;

    std::vector<QColor> colors_;
    bool colorAny_ = false;
    int red_ = 0, green_ = 0, blue_ = 0;

    QByteArray pendingBytes_;
    // The code page the waiting bytes arrived under, which may no longer be the current one.
    int pendingCodePage_ = 1252;

    QString run_;
    CharState runState_;
    bool formatChanged_ = true;
    std::vector<std::pair<CharState, QTextCharFormat>> formatCache_;

    // A paragraph has ended but the block after it is not made yet.
    bool pendingBreak_ = false;
    // The format last given to the cursor's block, kept to avoid setting it again.
    ParaState blockPara_;
    bool blockParaSet_ = false;
    std::optional<ParaState> lastPara_;
};

// Where char is signed, byte 0xE9 would widen to a huge number; this way it is 233.
template <typename Ch> unsigned unit(Ch c) {
    return static_cast<std::make_unsigned_t<Ch>>(c);
}

bool isLetter(unsigned c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(unsigned c) {
    return c >= '0' && c <= '9';
}

int hexValue(unsigned c) {
    if (isDigit(c)) return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return -1;
}

// Splits the input into groups, control words and symbols, and characters.
template <typename Ch> class Tokenizer {
public:
    Tokenizer(const Ch* begin, const Ch* end, bool bytes, Interpreter& out, const GoOn& goOn)
        : begin_(begin), p_(begin), end_(end), bytes_(bytes), out_(out), goOn_(goOn) {}

    // False when goOn stopped the read.
    bool run() {
        constexpr std::ptrdiff_t kAskEvery = std::ptrdiff_t(1) << 16;
        // goOn is asked about every 65536 units. Without one the limit is the end, which the loop
        // never reaches inside.
        const Ch* nextAsk = goOn_ ? p_ + kAskEvery : end_;
        while (p_ < end_ && !out_.done()) {
            if (p_ >= nextAsk) {
                if (!goOn_(p_ - begin_, end_ - begin_))
                    return false;
                nextAsk = p_ + kAskEvery;
            }
            const unsigned c = unit(*p_);
            ++p_;
            switch (c) {
            case '{':
                out_.groupOpen();
                break;
            case '}':
                out_.groupClose();
                break;
            // Raw line breaks only lay out the source and are no text.
            case '\r':
            case '\n':
                break;
            case '\\':
                controlSequence();
                break;
            default:
                // Control characters are dropped, but the result no longer counts as complete.
                // Units from 0x80 up need a code page in byte input and are already characters in
                // UTF-16.
                if (c < 0x20 && c != '\t')
                    out_.markIncomplete(); // a control byte is no rich text: binary or damage
                else if (bytes_ && c >= 0x80)
                    out_.byte(uchar(c));
                else
                    out_.literal(char16_t(c));
            }
        }
        return true;
    }

private:
    void controlSequence() {
        // A backslash as the last unit means that the input was cut off.
        if (p_ >= end_) {
            out_.markIncomplete();
            return;
        }
        const unsigned c = unit(*p_);
        if (isLetter(c)) {
            controlWord();
        } else if (c == '\'') {
            ++p_;
            const int high = p_ < end_ ? hexValue(unit(*p_)) : -1;
            const int low = p_ + 1 < end_ ? hexValue(unit(p_[1])) : -1;
            if (high < 0 || low < 0) {
                out_.markIncomplete();
                // A good first digit is dropped with the broken escape and reading goes on at the
                // second place: "\'4x" leaves x as text. With a bad first digit nothing more is
                // consumed.
                p_ += high < 0 ? 0 : 1;
                return;
            }
            p_ += 2;
            // \'e9 is 14 * 16 + 9 = 233.
            out_.byte(uchar(high * 16 + low));
        } else if (c == '\r' || c == '\n') {
            ++p_;
            out_.lineBreakSymbol();
        } else {
            ++p_;
            out_.controlSymbol(char16_t(c));
        }
    }

    void controlWord() {
        char name[kMaxWordLength + 1];
        int length = 0;
        bool tooLong = false;
        // A name that is too long is still read to its end, so that its tail does not turn into
        // text.
        while (p_ < end_ && isLetter(unit(*p_))) {
            if (length < kMaxWordLength)
                name[length++] = char(unit(*p_));
            else
                tooLong = true;
            ++p_;
        }
        bool negative = false;
        // The minus sign belongs to the word only when a digit follows; otherwise it stays as
        // text.
        if (p_ + 1 < end_ && unit(*p_) == '-' && isDigit(unit(p_[1]))) {
            negative = true;
            ++p_;
        }
        bool hasParam = false;
        long long value = 0;
        while (p_ < end_ && isDigit(unit(*p_))) {
            hasParam = true;
            // Limited after each digit, so a long row of digits cannot overflow.
            value = std::min<long long>(value * 10 + (unit(*p_) - '0'), kMaxParam);
            ++p_;
        }
        // One space ends the word and belongs to it; a second one is text.
        if (p_ < end_ && unit(*p_) == ' ') ++p_;
        const int param = int(negative ? -value : value);
        const std::string_view word(name, size_t(length));
        if (word == "bin") {
            // Binary data follows: skip it, whatever it holds.
            const long long left = end_ - p_;
            // The data may hold braces and backslashes, so it is stepped over by count, at most to
            // the end of the input.
            if (hasParam && param > 0) p_ += std::min<long long>(param, left);
            return;
        }
        out_.controlWord(tooLong ? nullptr : findWord(word), hasParam, param);
    }

    const Ch* begin_;
    const Ch* p_;
    const Ch* end_;
    bool bytes_;
    Interpreter& out_;
    const GoOn& goOn_;
};

template <typename Ch>
ReadResult readDocument(const Ch* begin, const Ch* end, bool bytes, QTextDocument& out,
                        const GoOn& goOn = {}) {
    // Undo is off while reading, so the load leaves no undo steps, and the document's own setting
    // returns at the end.
    const bool undo = out.isUndoRedoEnabled();
    out.setUndoRedoEnabled(false);
    // Input that is not rich text leaves the document empty, and the result keeps its initial
    // values.
    out.clear();
    const Ch* p = begin;
    while (p < end && (unit(*p) == ' ' || unit(*p) == '\t' || unit(*p) == '\r' || unit(*p) == '\n'))
        ++p;
    static constexpr char kMagic[] = "{\\rtf";
    bool isRtf = end - p >= 5;
    for (int i = 0; isRtf && i < 5; ++i)
        isRtf = unit(p[i]) == unsigned(kMagic[i]);
    ReadResult result;
    if (isRtf) {
        Interpreter interpreter(out);
        const bool whole = Tokenizer<Ch>(p, end, bytes, interpreter, goOn).run();
        // Called after a stopped read too: it writes out the waiting text and closes the edit
        // block.
        result = interpreter.finish();
        if (!whole) {
            result.stopped = true;
            result.complete = false;
        }
    }
    out.setUndoRedoEnabled(undo);
    return result;
}

} // namespace

// The input is already characters, so only \'hh escapes go through a code page. The read cannot be
// stopped.
ReadResult readText(QStringView rtf, QTextDocument& out) {
    const char16_t* data = rtf.utf16();
    return readDocument(data, data + rtf.size(), false, out);
}

// Bytes from 0x80 up are decoded like \'hh escapes. goOn gets the units read so far and the total,
// counted from after leading white space; false stops the read and keeps what was built.
ReadResult readBytes(QByteArrayView rtf, QTextDocument& out, const GoOn& goOn) {
    const char* data = rtf.data();
    return readDocument(data, data + rtf.size(), true, out, goOn);
}

} // namespace rtf
