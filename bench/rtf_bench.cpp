/*
 * Times three ways of handling one generated worksheet: parsing it from RTF, building it through a
 * text cursor, and writing it back to RTF. A single token table feeds both the RTF generator and
 * the cursor builder, so the two routes handle the same words and colour numbers. The RTF is
 * generated on first use and then shared by the reading and writing cases. Each case makes sure
 * the application object exists before it creates a document.
 */
#include "platform/ui/rtfreader.h"
#include "platform/ui/rtfwriter.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <array>

// A worksheet of 20,000 coloured lines, as the highlighter writes it (about 1 MB), read with
// the RTF reader versus built directly with QTextCursor; and the writer on the same document.
namespace {

constexpr int kLines = 20000;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "rtf_bench";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

// One line as runs of (colour number, text): 0 plain, 1 function, 2 comment, 3 name.
struct Token {
    int colour;
    const char* text;
};
constexpr std::array<Token, 6> kLine = {
    {{0, "a := "}, {1, "sin"}, {0, "(x) + "}, {3, "pi"}, {2, " ' n"}, {0, ""}}};

const QByteArray& worksheetRtf() {
    static const QByteArray rtf = [] {
        QByteArray out = "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fswiss MS Sans Serif;}"
                         "{\\f1\\froman\\fcharset2 Symbol;}{\\f2\\fmodern Courier New;}}\r\n"
                         "{\\colortbl\\red0\\green0\\blue0;\\red0\\green0\\blue255;"
                         "\\red74\\green157\\blue47;\\red192\\green64\\blue0;}\r\n"
                         "\\deflang1031\\pard\\plain\\f2\\fs20 ";
        for (int line = 0; line < kLines; ++line) {
            if (line > 0) out += "\\par ";
            for (const Token& t : kLine) {
                // The space after \cf1 only ends the control word and is not text, so the comment
                // token keeps its own leading space.
                if (t.colour != 0)
                    out += "\\cf" + QByteArray::number(t.colour) + ' ' + t.text + "\\cf0 ";
                else
                    out += t.text;
            }
            out += QByteArray::number(line);
        }
        out += "\\par}";
        return out;
    }();
    return rtf;
}

void buildDirectly(QTextDocument& doc) {
    // Same order and values as the \colortbl in worksheetRtf, since a token's colour number
    // indexes both. The 10 points below match \fs20, which counts half points.
    static const std::array<QColor, 4> colours = {QColor(0, 0, 0), QColor(0, 0, 255),
                                                  QColor(74, 157, 47), QColor(192, 64, 0)};
    std::array<QTextCharFormat, 4> formats;
    for (int i = 0; i < 4; ++i) {
        formats[i].setFontFamilies({QStringLiteral("Courier New")});
        formats[i].setFontPointSize(10);
        formats[i].setForeground(colours[i]);
    }
    doc.setUndoRedoEnabled(false);
    QTextCursor cursor(&doc);
    // One edit block joins all the inserts, so the document handles them as a single change.
    cursor.beginEditBlock();
    for (int line = 0; line < kLines; ++line) {
        // A new document already holds one empty block, so the first line needs no insert.
        if (line > 0) cursor.insertBlock();
        for (const Token& t : kLine) {
            if (t.colour != 0)
                cursor.insertText(QString::fromLatin1(t.text), formats[t.colour]);
            else
                cursor.insertText(QString::fromLatin1(t.text) +
                                      (*t.text ? QString() : QString::number(line)),
                                  formats[0]);
        }
    }
    cursor.endEditBlock();
}

void BM_ReadWorksheetRtf(benchmark::State& state) {
    ensureApplication();
    const QByteArray& rtf = worksheetRtf();
    for (auto _ : state) {
        QTextDocument doc;
        benchmark::DoNotOptimize(rtf::readBytes(rtf, doc));
    }
    // Passes times input size, from which the library reports a byte rate.
    state.SetBytesProcessed(int64_t(state.iterations()) * rtf.size());
}
BENCHMARK(BM_ReadWorksheetRtf)->Unit(benchmark::kMillisecond);

void BM_BuildWorksheetWithCursor(benchmark::State& state) {
    ensureApplication();
    for (auto _ : state) {
        QTextDocument doc;
        buildDirectly(doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
}
BENCHMARK(BM_BuildWorksheetWithCursor)->Unit(benchmark::kMillisecond);

void BM_WriteWorksheetRtf(benchmark::State& state) {
    ensureApplication();
    QTextDocument doc;
    // Filled once before the loop, so only the writing is timed.
    rtf::readBytes(worksheetRtf(), doc);
    for (auto _ : state)
        benchmark::DoNotOptimize(rtf::write(doc));
}
BENCHMARK(BM_WriteWorksheetRtf)->Unit(benchmark::kMillisecond);

} // namespace
