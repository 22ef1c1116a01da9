/*
 * Turns a document's text and formats into RTF bytes in two stages. The Taker walks the blocks and
 * fragments once, collecting the font and colour tables and noting at which text position each
 * format begins. The Writer then goes through the text with one cursor in the paragraph formats
 * and one in the character formats, writing control words only where something differs from what
 * it wrote last. The two stages share nothing but text positions, so the text must be the raw text
 * of the document the formats came from. Text in a single look skips both stages and is written
 * directly.
 */
#include "platform/ui/rtfwriter.h"

#include "platform/ui/rtfcharsets.h"

#include <QHash>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace rtf {
namespace {

// 1440 twips to the inch over 96 pixels to the inch; a tab stop at 48 pixels becomes 720 twips.
constexpr double kTwipsPerPixel = 15.0;
// 1638 points; limits both the font size and the shift from the baseline.
constexpr int kMaxHalfPoints = 3276;
// Bytes written between two questions whether to go on: some milliseconds.
constexpr qsizetype kAskBytes = qsizetype(1) << 19;

// The defaults must stay equal to what \pard\plain leaves in a reader (font 0, 12 points, nothing
// switched on): the Writer starts from them and writes only differences, so another default here
// would silently lose that format.
struct RunFormat {
    int font = 0;
    int size = 24; // half points
    // Colours are indexes into the colour table, where 0 is the automatic entry, so the document's
    // own start at 1.
    int foreground = 0;
    int background = 0;
    // Half points, positive for raised text and negative for lowered.
    int upDown = 0;
    int verticalAlign = 0; // 0 normal, 1 super, 2 sub
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool operator==(const RunFormat&) const = default;
};

struct ParaFormat {
    std::vector<int> tabs; // twips
    int align = 0;         // 0 left, 1 right, 2 centre, 3 justified
    bool operator==(const ParaFormat&) const = default;
};

} // namespace

// Both lists ascend by position, and an entry holds until the next one begins. Neighbouring
// entries differ, since a format equal to the last one noted is not added again.
struct TakenFormats::Data {
    QStringList fonts;
    std::vector<QRgb> colors; // the colour table after its automatic first entry
    int defTab = 720;         // twips
    std::vector<std::pair<qsizetype, RunFormat>> runs;   // from a text position on
    std::vector<std::pair<qsizetype, ParaFormat>> paras; // from a paragraph's start on
};

namespace {

// Adds no delimiter after the number: the caller must follow it with a control word, a space or
// another character that cannot be read as part of the number.
void appendNumber(QByteArray& out, const char* word, int value) {
    out.append(word);
    out.append(QByteArray::number(value));
}

// A character that RTF takes as it is.
bool plain(char16_t c) {
    return c >= 0x20 && c < 0x80 && c != u'\\' && c != u'{' && c != u'}';
}

// Text with the characters RTF reserves escaped and the rest in Windows-1252 or \uN?. Runs of
// plain characters (the digits of a matrix of millions of cells) go in at once.
void appendText(QByteArray& out, QStringView text) {
    static constexpr char kHex[] = "0123456789abcdef";
    const char16_t* const end = text.utf16() + text.size();
    for (const char16_t* at = text.utf16(); at < end;) {
        const char16_t* run = at;
        while (run < end && plain(*run))
            ++run;
        if (run > at) {
            const qsizetype size = out.size();
            out.resize(size + (run - at));
            std::copy(at, run, out.data() + size); // ASCII: one byte each
            at = run;
            continue;
        }
        const char16_t c = *at++;
        // The no-break space and the soft hyphen also have Windows-1252 bytes, so they must be
        // caught here, ahead of the general \'hh case below.
        switch (c) {
        case u'\\':
            out.append("\\\\");
            continue;
        case u'{':
            out.append("\\{");
            continue;
        case u'}':
            out.append("\\}");
            continue;
        case u'\t':
            out.append("\\tab ");
            continue;
        case 0x2028:
            out.append("\\line ");
            continue;
        case 0x00A0:
            out.append("\\~");
            continue;
        case 0x00AD:
            out.append("\\-");
            continue;
        case 0x2011:
            out.append("\\_");
            continue;
        case 0xFFFC:
            continue; // embedded object
        default:
            break;
        }
        // The remaining control characters are dropped; tab was handled above.
        if (c < 0x20) continue;
        if (c < 0x80) {
            out.append(char(c));
            continue;
        }
        // A negative result means that the code page lacks the character. U+00E9 is byte 0xE9
        // there and comes out as \'e9.
        if (const int b = cp1252Byte(c); b >= 0) {
            out.append("\\'");
            out.append(kHex[b >> 4]);
            out.append(kHex[b & 15]);
            continue;
        }
        appendNumber(out, "\\u", int(int16_t(c)));
        out.append('?');
    }
}

// What a document's text is written with: the font and colour tables and the runs of character
// and paragraph formats by their positions in the text, each run where the format changes.
class Taker {
public:
    explicit Taker(const QTextDocument& doc) {
        const QFont font = doc.defaultFont();
        defaultFamily_ = font.family();
        // The point size is not positive when the font was set in pixels; 12 points stand in then.
        defaultSize_ = font.pointSizeF() > 0 ? font.pointSizeF() : 12.0;
        taken_ = std::make_shared<TakenFormats::Data>();
        const int defTab = qRound(doc.defaultTextOption().tabStopDistance() * kTwipsPerPixel);
        taken_->defTab = defTab > 0 ? defTab : 720;
        // Registered before any fragment is seen, so that the default family gets index 0, which
        // \deff0 and the default RunFormat rely on.
        fontIndex(defaultFamily_);
        // A format is read once for its index: a sheet of a million lines has a handful.
        int lastPara = -1;
        int lastRun = -1;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            if (const int index = block.blockFormatIndex(); index != lastPara) {
                lastPara = index;
                const ParaFormat para = paraFormat(block.blockFormat());
                // Different format indexes can convert to equal values, because only some
                // properties are taken; such a change needs no new entry.
                if (taken_->paras.empty() || taken_->paras.back().second != para)
                    taken_->paras.emplace_back(block.position(), para);
            }
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid()) continue;
                const int index = fragment.charFormatIndex();
                if (index == lastRun) continue;
                // Kept across blocks, so one run may span several paragraphs; the Writer cuts it
                // at each paragraph's end.
                lastRun = index;
                const RunFormat run = runFormatOf(index, fragment);
                if (taken_->runs.empty() || taken_->runs.back().second != run)
                    taken_->runs.emplace_back(fragment.position(), run);
            }
        }
    }

    // Moves the data out, so this can be called only once and ends the Taker's use.
    TakenFormats result() { return TakenFormats{std::move(taken_)}; }

private:
    int fontIndex(const QString& family) {
        auto it = fontIndex_.constFind(family);
        if (it != fontIndex_.constEnd()) return it.value();
        taken_->fonts.append(family);
        fontIndex_.insert(family, int(taken_->fonts.size() - 1));
        return int(taken_->fonts.size() - 1);
    }

    int colorIndex(const QBrush& brush) {
        if (brush.style() == Qt::NoBrush) return 0;
        // Without the alpha bits, so that one colour in two opacities shares an entry.
        const QRgb rgb = brush.color().rgb() & 0xFFFFFF;
        auto it = colorIndex_.constFind(rgb);
        if (it != colorIndex_.constEnd()) return it.value();
        taken_->colors.push_back(rgb);
        colorIndex_.insert(rgb, int(taken_->colors.size()));
        // The size after the push is the index wanted: the first colour gets 1, as 0 is the
        // automatic entry.
        return int(taken_->colors.size());
    }

    RunFormat runFormatOf(int index, const QTextFragment& fragment) {
        if (index < 0) return runFormat(fragment.charFormat());
        // Grow before taking the reference below, which a resize would leave dangling.
        if (std::size_t(index) >= runFormats_.size()) runFormats_.resize(std::size_t(index) + 1);
        std::optional<RunFormat>& known = runFormats_[std::size_t(index)];
        if (!known) known = runFormat(fragment.charFormat());
        return *known;
    }

    // Also adds the fragment's font and colours to the tables, so their order there is that of
    // first use.
    RunFormat runFormat(const QTextCharFormat& f) {
        RunFormat r;
        // Only the first family of the list is taken.
        const QString family = f.property(QTextFormat::FontFamilies).toStringList().value(0);
        r.font = fontIndex(family.isEmpty() ? defaultFamily_ : family);
        const double points =
            f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : defaultSize_;
        // Half points: 10.5 points become 21.
        r.size = std::clamp(qRound(points * 2), 1, kMaxHalfPoints);
        r.bold = f.fontWeight() >= QFont::DemiBold;
        r.italic = f.fontItalic();
        r.underline = f.fontUnderline();
        r.strike = f.fontStrikeOut();
        r.foreground = colorIndex(f.foreground());
        r.background = colorIndex(f.background());
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            r.verticalAlign = 1;
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            r.verticalAlign = 2;
        // The offset is taken as a percentage of the size, so r.size must be set first. An offset
        // of 50 at 12 points is 50 * 24 / 100 = 12 half points.
        r.upDown = std::clamp(qRound(f.baselineOffset() * r.size / 100.0), -kMaxHalfPoints,
                              kMaxHalfPoints);
        return r;
    }

    static ParaFormat paraFormat(const QTextBlockFormat& f) {
        ParaFormat p;
        for (const QTextOption::Tab& tab : f.tabPositions())
            p.tabs.push_back(qRound(tab.position * kTwipsPerPixel));
        // Sorted, so that the same stops set in another order compare equal and are written
        // ascending.
        std::sort(p.tabs.begin(), p.tabs.end());
        const Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignJustify)
            p.align = 3;
        else if (align & Qt::AlignHCenter)
            p.align = 2;
        else if (align & Qt::AlignRight)
            p.align = 1;
        return p;
    }

    QString defaultFamily_;
    double defaultSize_ = 12.0;
    QHash<QString, int> fontIndex_;
    QHash<QRgb, int> colorIndex_;
    std::vector<std::optional<RunFormat>> runFormats_; // by format index
    std::shared_ptr<TakenFormats::Data> taken_;
};

// The text (paragraphs parted by U+2029) in the formats taken from its document.
class Writer {
public:
    // Keeps only a view and a reference: the text and the formats must outlive the Writer.
    Writer(QStringView text, const TakenFormats::Data& taken) : text_(text), taken_(taken) {}

    // Gives nullopt only when goOn returns false; without a goOn there is always a result. The
    // body is moved out at the end, so a Writer serves for one run.
    std::optional<QByteArray> run(const std::function<bool()>& goOn = {}) {
        body_.reserve(text_.size() * 2 + 256);
        body_.append("\\viewkind4\\uc1");
        qsizetype nextAsk = kAskBytes;
        const auto& runs = taken_.runs;
        const auto& paras = taken_.paras;
        std::size_t r = 0;
        std::size_t p = 0;
        for (qsizetype from = 0;;) {
            // Asked between paragraphs only, so a single long paragraph is written without a
            // question.
            if (goOn && body_.size() >= nextAsk) {
                if (!goOn()) return std::nullopt;
                nextAsk = body_.size() + kAskBytes;
            }
            const qsizetype separator = text_.indexOf(QChar::ParagraphSeparator, from);
            const qsizetype end = separator < 0 ? text_.size() : separator;
            // Moves to the last entry that begins at or before this paragraph. Both cursors only
            // go forward, which keeps the whole pass linear.
            while (p + 1 < paras.size() && paras[p + 1].first <= from)
                ++p;
            if (p < paras.size()) writeParagraph(paras[p].second);
            for (qsizetype at = from; at < end && !runs.empty();) {
                while (r + 1 < runs.size() && runs[r + 1].first <= at)
                    ++r;
                // The loop above left the next run beginning after "at", so each slice has at
                // least one character. With runs at 0 and 5 and a paragraph of 8 characters, the
                // slices are 0 to 5 and 5 to 8.
                const qsizetype next =
                    r + 1 < runs.size() ? std::min<qsizetype>(runs[r + 1].first, end) : end;
                writeFormat(runs[r].second);
                appendText(body_, text_.sliced(at, next - at));
                at = next;
            }
            // The last paragraph gets its \par too; the reader opens no further paragraph for it.
            body_.append("\\par\r\n");
            if (separator < 0) break;
            from = separator + 1;
        }
        // Closes the group that the header opens.
        body_.append("}\r\n");
        // In place: a second copy of a sheet of a hundred megabytes costs as much again.
        body_.prepend(header());
        return std::move(body_);
    }

private:
    QByteArray header() const {
        QByteArray out("{\\rtf1\\ansi\\ansicpg1252\\deff0");
        appendNumber(out, "\\deftab", taken_.defTab);
        out.append("{\\fonttbl");
        for (int i = 0; i < taken_.fonts.size(); ++i) {
            appendNumber(out, "{\\f", i);
            out.append("\\fnil\\fcharset0 ");
            QString name = taken_.fonts[i];
            // A semicolon ends a name in the font table, so one inside the name would cut it
            // short.
            appendText(out, name.remove(u';'));
            out.append(";}");
        }
        // The lone semicolon is the automatic entry 0.
        out.append("}\r\n{\\colortbl ;");
        for (QRgb rgb : taken_.colors) {
            appendNumber(out, "\\red", qRed(rgb));
            appendNumber(out, "\\green", qGreen(rgb));
            appendNumber(out, "\\blue", qBlue(rgb));
            out.append(';');
        }
        out.append("}\r\n");
        return out;
    }

    void writeParagraph(const ParaFormat& p) {
        if (p == para_ && !first_) return;
        // \pard clears tabs and alignment, so all of them are written anew. \plain comes just
        // once, at the start, to match the default run_; repeating it would reset the character
        // format while run_ still held the old one.
        body_.append(first_ ? "\\pard\\plain" : "\\pard");
        for (int tab : p.tabs)
            appendNumber(body_, "\\tx", tab);
        static constexpr const char* kAlign[] = {"", "\\qr", "\\qc", "\\qj"};
        body_.append(kAlign[p.align]);
        // Ends the last control word, so that text beginning with a digit is not read as its
        // number. Readers swallow this space.
        body_.append(' ');
        para_ = p;
        first_ = false;
    }

    void writeFormat(const RunFormat& r) {
        const qsizetype before = body_.size();
        if (r.font != run_.font) appendNumber(body_, "\\f", r.font);
        if (r.size != run_.size) appendNumber(body_, "\\fs", r.size);
        if (r.bold != run_.bold) body_.append(r.bold ? "\\b" : "\\b0");
        if (r.italic != run_.italic) body_.append(r.italic ? "\\i" : "\\i0");
        if (r.underline != run_.underline) body_.append(r.underline ? "\\ul" : "\\ulnone");
        if (r.strike != run_.strike) body_.append(r.strike ? "\\strike" : "\\strike0");
        if (r.foreground != run_.foreground) appendNumber(body_, "\\cf", r.foreground);
        if (r.background != run_.background) appendNumber(body_, "\\highlight", r.background);
        if (r.verticalAlign != run_.verticalAlign) {
            static constexpr const char* kVertical[] = {"\\nosupersub", "\\super", "\\sub"};
            body_.append(kVertical[r.verticalAlign]);
        }
        if (r.upDown != run_.upDown) {
            if (r.upDown >= 0)
                appendNumber(body_, "\\up", r.upDown);
            else
                appendNumber(body_, "\\dn", -r.upDown);
        }
        // The delimiter goes in only after a control word; otherwise the space would show up as
        // text. A change to bold at 14 points gives "\fs28\b ".
        if (body_.size() != before) body_.append(' ');
        run_ = r;
    }

    QStringView text_;
    const TakenFormats::Data& taken_;
    QByteArray body_;
    // The character format a reader has at the end of body_.
    RunFormat run_;
    ParaFormat para_;
    bool first_ = true;
};

} // namespace

QByteArray writePlain(QStringView text, const PlainLook& look) {
    QByteArray out("{\\rtf1\\ansi\\ansicpg1252\\deff0");
    appendNumber(out, "\\deftab", look.tabTwips > 0 ? look.tabTwips : 720);
    out.append("{\\fonttbl{\\f0\\fnil\\fcharset0 ");
    appendText(out, QString(look.family).remove(u';'));
    out.append(";}}\r\n{\\colortbl ;");
    if (look.colour.isValid()) {
        const QRgb rgb = look.colour.rgb();
        appendNumber(out, "\\red", qRed(rgb));
        appendNumber(out, "\\green", qGreen(rgb));
        appendNumber(out, "\\blue", qBlue(rgb));
        out.append(';');
    }
    out.append("}\r\n\\viewkind4\\uc1\\pard\\plain ");
    const int halfPoints =
        std::clamp(qRound((look.points > 0 ? look.points : 12.0) * 2), 1, kMaxHalfPoints);
    const qsizetype before = out.size();
    // \plain already means 12 points, so that size needs no word.
    if (halfPoints != RunFormat().size) appendNumber(out, "\\fs", halfPoints);
    // Entry 1 exists only when the colour is valid, as in the table above.
    if (look.colour.isValid()) out.append("\\cf1");
    if (out.size() != before) out.append(' ');
    out.reserve(out.size() + text.size() * 2 + 16);
    // Runs at least once, so empty text still gives one paragraph.
    for (qsizetype from = 0;;) {
        const qsizetype end = text.indexOf(QChar::ParagraphSeparator, from);
        appendText(out, text.mid(from, (end < 0 ? text.size() : end) - from));
        out.append("\\par\r\n");
        if (end < 0) break;
        from = end + 1;
    }
    out.append("}\r\n");
    return out;
}

// The data holds values only, so it stays usable after the document changes or is gone.
TakenFormats takeFormats(const QTextDocument& doc) {
    return Taker(doc).result();
}

// The text needs U+2029 between paragraphs and the same positions as the document had when its
// formats were taken. Dereferencing is fine because a run without goOn has a result.
QByteArray writeTaken(QStringView text, const TakenFormats& formats) {
    return *Writer(text, *formats.data).run();
}

QByteArray write(const QTextDocument& doc) {
    // The raw text keeps U+2029 and no-break spaces, which toPlainText would replace, and its
    // offsets are the document's positions.
    const QString text = doc.toRawText();
    // The temporary formats live to the end of this statement, and so through the whole run.
    return *Writer(text, *takeFormats(doc).data).run();
}

// goOn is asked only while writing; copying the text and taking the formats come first,
// uninterrupted.
std::optional<QByteArray> write(const QTextDocument& doc, const std::function<bool()>& goOn) {
    const QString text = doc.toRawText();
    return Writer(text, *takeFormats(doc).data).run(goOn);
}

} // namespace rtf
