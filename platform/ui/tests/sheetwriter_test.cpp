// The autosave's writer thread: the newest copy reaches the file within its wait however long
// the thread that handed it stays away, the window thread's own newer write is never
// overwritten with an older copy, and a flush writes at once.
#include "platform/ui/sheetwriter.h"

#include "platform/ui/rtfreader.h"
#include "platform/ui/rtfwriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

QString fileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<none>");
    QTextDocument doc;
    rtf::readBytes(file.readAll(), doc);
    return doc.toPlainText();
}

SheetWriter::Snapshot copy(const QString& lines, std::uint64_t change) {
    SheetWriter::Snapshot s;
    s.text = QString(lines).replace(u'\n', QChar::ParagraphSeparator);
    s.look.family = QStringLiteral("Arial");
    s.look.points = 10;
    s.look.colour = Qt::black;
    s.change = change;
    return s;
}

// Waits (up to 20 s) until the writer has written change, waking it as the clock moves.
bool waitForWritten(SheetWriter& writer, std::uint64_t change) {
    QElapsedTimer waited;
    waited.start();
    while (writer.written() < change && waited.elapsed() < 20000) {
        writer.wake();
        std::this_thread::yield();
    }
    return writer.written() >= change;
}

class SheetWriterTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString path() const { return folder.path() + "/ZORV_TXT.TMP"; }
    std::atomic<std::int64_t> now{0};
    SheetWriter::Options options() {
        return {.path = path(),
                .pause = std::chrono::milliseconds(3500),
                .maxWait = std::chrono::milliseconds(4500),
                .nowMs = [this] { return now.load(); }};
    }
};

// Nobody helps the writer: the last copy of a pause is written once the pause is over, and
// under steady changes the newest copy once the first unwritten one is at its longest wait.
TEST_F(SheetWriterTest, TheNewestCopyReachesTheFileWithinItsWaitOnItsOwn) {
    SheetWriter writer(options());
    writer.hand(copy("a:=1\n", 1));
    now = 1000;
    writer.hand(copy("a:=1\nb:=2\n", 2));
    now = 4400; // 3.4 s after the last change: not yet
    writer.wake();
    EXPECT_EQ(writer.written(), 0u);
    now = 4500;
    ASSERT_TRUE(waitForWritten(writer, 2));
    EXPECT_EQ(fileText(path()), "a:=1\nb:=2\n");

    // A change every second: the copy of 4.5 s after the first one is written.
    for (int k = 3; k <= 8; ++k) {
        now = 5000 + (k - 3) * 1000;
        writer.hand(copy(QStringLiteral("line %1\n").arg(k), std::uint64_t(k)));
        writer.wake();
    }
    now = 5000 + 4500;
    ASSERT_TRUE(waitForWritten(writer, 7));
    EXPECT_TRUE(fileText(path()).startsWith("line ")) << fileText(path()).toStdString();
}

// The window thread wrote a newer sheet itself: the older copy handed before is dropped, also
// when the writer waits for the file with it while the window thread writes.
TEST_F(SheetWriterTest, AnOlderCopyIsNeverWrittenOverTheWindowThreadsNewerWrite) {
    SheetWriter writer(options());
    const auto writeNew = [this] {
        QFile file(path());
        if (!file.open(QIODevice::WriteOnly))
            return atomicwrite::Result{.ok = false, .systemText = {}};
        file.write(rtf::writePlain(u"new\u2029", {}));
        file.close();
        return atomicwrite::Result{.ok = true, .systemText = {}};
    };
    writer.hand(copy("old\n", 1));
    EXPECT_TRUE(writer.commitHolding(2, writeNew).ok);
    EXPECT_TRUE(writer.flush(std::chrono::seconds(20)));
    EXPECT_EQ(fileText(path()), "new\n");
    writer.hand(copy("older still\n", 2));
    EXPECT_TRUE(writer.flush(std::chrono::seconds(20)));
    EXPECT_EQ(fileText(path()), "new\n");

    // The writer took its copy and waits for the file while the window thread writes a newer
    // one: once the window thread lets the file go, the writer drops its copy.
    writer.hand(copy("old again\n", 3));
    std::thread flusher([&writer] { writer.flush(std::chrono::seconds(20)); });
    const atomicwrite::Result result = writer.commitHolding(4, [&] {
        QElapsedTimer waited;
        waited.start();
        while (!writer.writing() && waited.elapsed() < 20000) std::this_thread::yield();
        EXPECT_TRUE(writer.writing());
        return writeNew();
    });
    flusher.join();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(writer.written(), 4u);
    EXPECT_EQ(fileText(path()), "new\n");
}

// A flush writes the copy at once, and says whether the file holds it.
TEST_F(SheetWriterTest, AFlushWritesAtOnceAndSaysWhetherTheFileHoldsTheCopy) {
    SheetWriter writer(options());
    writer.hand(copy("x\n", 1));
    EXPECT_TRUE(writer.flush(std::chrono::seconds(20)));
    EXPECT_EQ(fileText(path()), "x\n");
    SheetWriter refused({.path = folder.path(), .nowMs = [this] { return now.load(); }});
    refused.hand(copy("y\n", 1));
    EXPECT_FALSE(refused.flush(std::chrono::seconds(20))); // a folder is never replaced
    EXPECT_FALSE(refused.lastFailure().isEmpty());
}

// The copy in one format reads back as the document it was taken from: its text, font, size
// and colour.
TEST(PlainRtf, AnOneFormatTextReadsBackAsTheDocumentItWasTakenFrom) {
    QTextDocument doc;
    QFont font(QStringLiteral("Courier New"));
    font.setPointSizeF(11);
    doc.setDefaultFont(font);
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(QColor(0, 0, 128));
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("x := 5 {a\\b} \u00e4\u03c0\t1"), format);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral(" 25"), format);
    cursor.insertBlock();
    const QByteArray bytes = rtf::writePlain(
        doc.toRawText(),
        {.family = QStringLiteral("Courier New"), .points = 11, .colour = QColor(0, 0, 128)});
    QTextDocument back;
    ASSERT_TRUE(rtf::readBytes(bytes, back).complete);
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    const QTextCharFormat read = back.begin().begin().fragment().charFormat();
    EXPECT_EQ(read.fontFamilies().toStringList().value(0), "Courier New");
    EXPECT_EQ(read.fontPointSize(), 11);
    EXPECT_EQ(read.foreground().color(), QColor(0, 0, 128));
}

} // namespace
