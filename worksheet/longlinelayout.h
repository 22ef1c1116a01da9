#pragma once

#include <QPlainTextDocumentLayout>
#include <QRectF>

#include <bitset>
#include <optional>
#include <vector>

class QPlainTextEdit;

// The plain-text layout of the worksheet editors. A change inside one line is laid out by
// QPlainTextDocumentLayout at once, twice over, whether or not the line is in view; a long
// line is laid out here only when it is shown or measured, once. A long line also keeps what
// its layout worked out (shaped glyphs, character classes) between uses: without it every
// caret blink and every paint works through the whole line again. A line of megabytes takes
// seconds for each of these passes.
class LongLineLayout : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    explicit LongLineLayout(QTextDocument* document);

    // A line of more characters than this counts as long.
    static constexpr int kLongLine = 10000;
    // Another bound for this document (an editor never shown lays out no line it need not).
    void setLongLine(int characters) { longLine_ = characters; }

    // While held, a long line that is not laid out yet is not laid out to be measured either:
    // an editor taking the document places its caret and lays out the whole text again at
    // once, and the line waits for that.
    void setHeld(bool held) { held_ = held; }
    QRectF blockBoundingRect(const QTextBlock& block) const override;
    QSizeF documentSize() const override;

    // A line of more characters than this shows this many: a layout of the whole would take
    // seconds and hundreds of megabytes for a line of megabytes, and nothing can stop it. The
    // rest of the line is text like any other (saved, copied, found, evaluated), only not drawn.
    static constexpr int kShownCharacters = 1 << 18;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    friend class LongLineMeasure;
    friend class LongLinesHeld;

    // What decides the height of an unwrapped line: its one character format and the set of its
    // characters (all below U+0100). None for a line of several formats or other characters.
    struct LineKind {
        int format = -1;
        std::bitset<256> characters;
        bool operator==(const LineKind&) const = default;
    };
    struct Measured {
        LineKind kind;
        QRectF rect;
    };
    std::optional<LineKind> kindOf(const QTextBlock& block) const;
    // Lays out the first kShownCharacters characters of a longer line as its one line.
    void layoutHead(const QTextBlock& block) const;
    bool measurable(const QTextBlock& block) const;
    // Keeps the rect of a long line laid out as the measure of the lines of its kind.
    void remember(const QTextBlock& block, const QRectF& rect) const;

    int longLine_ = kLongLine;
    int blockCount_ = 1; // as the base class counts them
    bool held_ = false;
    bool measuring_ = false;
    mutable std::vector<Measured> measured_; // long lines laid out while measuring
    // The widest line whose head alone is laid out (the base class knows nothing of it).
    mutable int widestHead_ = -1;
    mutable qreal widestHeadWidth_ = 0;
};

// While it lives, a long line of the editor's layout that is not laid out yet stays so (see
// LongLineLayout::setHeld); the hold before it comes back at its end.
class LongLinesHeld {
public:
    explicit LongLinesHeld(QPlainTextEdit& editor);
    ~LongLinesHeld();
    LongLinesHeld(const LongLinesHeld&) = delete;
    LongLinesHeld& operator=(const LongLinesHeld&) = delete;

private:
    LongLineLayout* layout_ = nullptr;
    bool before_ = false;
};

// While it lives, a long unwrapped line that is not laid out yet and is of the kind of one that
// is (the same character format and characters) is measured by that one instead of being laid
// out: the caret placed far below the view walks its editor over every line between, though
// only the lines around the caret are shown. The lines of one view above `shown` are laid out
// first, as the view that follows shows them.
class LongLineMeasure {
public:
    LongLineMeasure(QPlainTextEdit& editor, const QTextBlock& shown);
    ~LongLineMeasure();
    LongLineMeasure(const LongLineMeasure&) = delete;
    LongLineMeasure& operator=(const LongLineMeasure&) = delete;

private:
    LongLineLayout* layout_ = nullptr;
};
