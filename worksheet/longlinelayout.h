#pragma once

#include <QPlainTextDocumentLayout>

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

    // While held, a long line that is not laid out yet is not laid out to be measured either:
    // an editor taking the document places its caret and lays out the whole text again at
    // once, and the line waits for that.
    void setHeld(bool held) { held_ = held; }
    QRectF blockBoundingRect(const QTextBlock& block) const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    int blockCount_ = 1; // as the base class counts them
    bool held_ = false;
};
