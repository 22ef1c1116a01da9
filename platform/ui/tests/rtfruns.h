#pragma once

#include <QString>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>

#include <vector>

// The formatted runs of a document, for tests of the rich-text reader and writer.
struct TextRun {
    int block;
    QString text;
    QTextCharFormat format;
    QString family() const {
        return format.property(QTextFormat::FontFamilies).toStringList().value(0);
    }
    QColor color() const {
        return format.foreground().style() == Qt::NoBrush ? QColor() : format.foreground().color();
    }
    bool bold() const { return format.fontWeight() >= QFont::DemiBold; }
};

inline std::vector<TextRun> textRuns(const QTextDocument& doc) {
    std::vector<TextRun> runs;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            runs.push_back({block.blockNumber(), it.fragment().text(), it.fragment().charFormat()});
    }
    return runs;
}

// The run whose text is text, else the first that holds it; a default run when none does.
inline TextRun runHolding(const QTextDocument& doc, const QString& text) {
    const std::vector<TextRun> runs = textRuns(doc);
    for (const TextRun& run : runs) {
        if (run.text == text) return run;
    }
    for (const TextRun& run : runs) {
        if (run.text.contains(text)) return run;
    }
    return {-1, {}, {}};
}

inline QStringList blockTexts(const QTextDocument& doc) {
    QStringList texts;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        texts.append(block.text());
    return texts;
}
