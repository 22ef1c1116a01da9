/*
 * Feeds arbitrary bytes to the RTF reader twice, raw and decoded from UTF-8. Whatever it accepts
 * as RTF is written out, read again and compared paragraph by paragraph; a difference aborts,
 * which the fuzzer records as a crash.
 */
#include "platform/ui/rtfreader.h"
#include "platform/ui/rtfwriter.h"

#include <QGuiApplication>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

// The rich-text reader on any bytes, as a file and as Unicode text; what it reads must come
// back unchanged through the writer.
namespace {

QStringList blockTexts(const QTextDocument& doc) {
    QStringList texts;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        texts.append(block.text());
    return texts;
}

void checkRoundTrip(const QTextDocument& doc) {
    QTextDocument back;
    const rtf::ReadResult result = rtf::readBytes(rtf::write(doc), back);
    // The first reading may have been incomplete, but the writer's own output must read
    // completely. Only the paragraph texts are compared, not formatting.
    if (!result.isRtf || !result.complete || blockTexts(back) != blockTexts(doc)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Set before the application object, which picks its platform when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument fromBytes;
    if (rtf::readBytes(bytes, fromBytes).isRtf) checkRoundTrip(fromBytes);
    QTextDocument fromText;
    if (rtf::readText(QString::fromUtf8(bytes), fromText).isRtf) checkRoundTrip(fromText);
    return 0;
}
