#pragma once

// The lines of a data file or of the clipboard text, and their cells, for load().

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace datalines {

// The data lines of one source, one at a time, with their line numbers in the source.
class LineReader {
public:
    virtual ~LineReader() = default;
    // False at the end.
    virtual bool next(QString& line, qint64& number) = 0;
    // The share read so far, 0 to 1.
    virtual double done() const = 0;
    // Lines longer than this many characters come cut to it, the rest of them unread (0: whole).
    void setLineLimit(qsizetype characters) { lineLimit_ = characters; }
    // Escape stopped the skip of a long line's rest: no line follows.
    virtual bool stopped() const { return false; }

protected:
    qsizetype lineLimit_ = 0;
};

// The characters of a line a proposal reads: a longer line is cut, its last cell dropped.
inline constexpr qsizetype kProposalLine = 1 << 14;

// Lines of a text held whole: the clipboard (up to its first blank line) or a UTF-16 file.
class TextLines final : public LineReader {
public:
    TextLines(QStringView text, int headerLines, bool stopAtBlank);
    bool next(QString& line, qint64& number) override;
    double done() const override;

private:
    QStringList lines_;
    qsizetype index_;
    bool stopAtBlank_;
};

// The lines of a file read in chunks: the whole file is never held as one text.
class FileLines final : public LineReader {
public:
    FileLines(const QString& path, int headerLines);

    // The start of the file: false when it cannot be opened. UTF-16 with a byte-order mark is
    // decoded whole; without one it is refused (errorText).
    bool open(QString& errorText);
    bool next(QString& line, qint64& number) override;
    double done() const override;
    bool stopped() const override { return stopped_; }

private:
    void fill();
    bool nextBytes(QByteArrayView& bytes);
    // Past the limit: the rest of the line is skipped without being kept.
    bool skipRest();

    QFile file_;
    qint64 skip_;
    qint64 size_ = 0;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool eof_ = false;
    qint64 number_ = 0;
    std::optional<TextLines> wide_;
    QByteArray cut_; // the kept start of a cut line
    bool stopped_ = false;
};

// The records of a source: a line, or several when a quoted cell holds line breaks (a
// spreadsheet's text with Alt+Enter). A quote that does not close within a few lines is no
// such cell: its line stands alone.
class Records {
public:
    Records(LineReader& lines, const QString& separator) : lines_(lines), separator_(separator) {}
    // The record and the number of its first line; false at the end.
    bool next(QString& record, qint64& number);
    double done() const { return lines_.done(); }

private:
    bool nextLine(QString& line, qint64& number);

    LineReader& lines_;
    QString separator_;
    std::deque<std::pair<QString, qint64>> pending_;
};

// A cell of a line: as it stands in the file, and its content without the quotes.
struct Piece {
    QStringView raw;
    QStringView value;
};

// Splits a line at the separator; a blank separator takes a run of blanks as one and ignores
// blanks at both ends. A separator inside double quotes belongs to the cell.
void splitLine(QStringView line, const QString& separator, std::vector<Piece>& pieces,
               std::deque<QString>& owned);

// A reader of the source's first lines, from its first line on; nothing when it cannot be read.
// lineLimit: as LineReader::setLineLimit.
std::unique_ptr<LineReader> openSource(const QString& path, const QString& clipboard,
                                       qsizetype lineLimit = 0);

} // namespace datalines
