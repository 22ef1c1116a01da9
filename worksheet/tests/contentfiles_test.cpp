/*
 * Saves, loads and prints worksheet text through real files, and checks the clipboard commands on
 * the same kind of editor. The file dialogs are answered by a modal::ScopedHook, where 0 accepts
 * and 1 declines, and the path they accept is the one the test has put into setting 20. What was
 * written is then read back as raw bytes, through readContentFile, or, for a PDF, as text and
 * pixels of its pages. Long loads are followed from outside by an Escape poller and the OpenHooks.
 * The language offset, the settings, the poller, the disk space limit and the clipboard are shared
 * by the whole process, so a test sets what it depends on and takes back a poller or limit it
 * installed.
 */
#include "worksheet/contentfiles.h"

#include "platform/core/ansi.h"
#include "platform/core/atomicwrite.h"
#include "worksheet/crlfpositions.h"
#include "worksheet/highlighter.h"
#include "worksheet/printlines.h"
#include "worksheet/textcommands.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "platform/core/keystate.h"
#include "platform/core/programfolder.h"
#include "services/settings.h"
#include "services/settingsfile.h"
#include "services/texts.h"
#include "tests/support/poppler.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageRanges>
#include <QPdfWriter>
#include <QTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextLayout>

#include "tests/support/testprogramfolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// A fixed time keeps the header line the same on every run; its one-digit hour, minute and second
// show that the header pads them with zeros.
const QDateTime savedAt(QDate(2026, 3, 7), QTime(9, 5, 4));

// A file that cannot be opened gives the same empty array as an empty file, so a missing file
// shows up as a failed comparison in the caller.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// GoogleTest builds a new fixture for each test, so each one starts with its own folder object and
// an empty editor.
class ContentFileTest : public ::testing::Test {
protected:
    ContentFileTest()
    {
        // The expected texts below, such as "Speichern" and "Laden", are the German ones. The
        // offset is a global, so it is set here and not left to whatever ran before.
        ComBas::langOffset = 0;
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    TestProgramFolder dir;
    QTextEdit editor;
};

TEST_F(ContentFileTest, HeaderNamesTheContentAndTheTime)
{
    // Only the two ends of the header are compared; the form of the date between them is left
    // open.
    const QString header = contentfiles::headerLine(savedAt);
    EXPECT_TRUE(header.startsWith("'Rechnerinhalt ")) << header.toStdString();
    EXPECT_TRUE(header.endsWith(" 09:05:04:")) << header.toStdString();
}

TEST_F(ContentFileTest, SavedFilesReloadWithHeaderEmptyLineAndText)
{
    // The text holds the cases a file form could lose: an umlaut, an arrow that Windows-1252 does
    // not have, an empty line, and a line that starts with a blank.
    editor.setPlainText("a := 5 ' Länge\nsin(a)\n\n x → y");
    // The names cover the rich-text ending in both cases, the plain one, and an ending that
    // belongs to neither.
    for (const QString name : {"t.RTF", "u.rtf", "t.txt", "t.dat"}) {
        // The save dialog proposes the last content file; the test gives its own name.
        ComBas::writeSetting(20, path(name));
        // Only the save dialog gets an answer; for any other question the hook returns no value.
        // It is made anew in each pass and ends with it.
        modal::ScopedHook accept([](const modal::Question& q) -> std::optional<int> {
            return q.kind == "saveFile" ? std::optional<int>(0) : std::nullopt;
        });
        ASSERT_TRUE(contentfiles::saveContentAs(editor, QFont("Courier New", 10), Qt::black,
                                                savedAt))
            << name.toStdString();
        const QByteArray bytes = fileBytes(path(name));
        // One check covers both directions: a rich-text name must give a file that starts as RTF,
        // and any other name must not.
        EXPECT_EQ(bytes.startsWith("{\\rtf"), contentfiles::isRichTextName(name));
        const contentfiles::ContentRead read = contentfiles::readContentFile(path(name));
        ASSERT_TRUE(read.ok);
        // The expected text is the same for all four names: the header, an empty line, then the
        // editor's text with each \n as CR LF. The blank in front of "x" must survive RTF too.
        EXPECT_EQ(read.text, contentfiles::headerLine(savedAt) + "\r\n\r\na := 5 ' Länge\r\nsin(a)\r\n\r\n x → y")
            << name.toStdString();
    }
    // The plain file is UTF-8 without a byte-order mark.
    EXPECT_TRUE(fileBytes(path("t.txt")).contains("L\xC3\xA4nge"));
    EXPECT_FALSE(fileBytes(path("t.txt")).startsWith("\xEF\xBB\xBF"));
}

TEST_F(ContentFileTest, AutosaveIsRichTextWhateverItsName)
{
    using contentfiles::FileForm;
    // FileForm::RichText overrules the ending on writing: the name ends in .TMP, yet the file has
    // to start as RTF.
    QString error;
    ASSERT_TRUE(contentfiles::writeContentFile(path("ZORV_TXT.TMP"), "1+1\r\n 2", QFont(),
                                               Qt::black, error, FileForm::RichText));
    EXPECT_TRUE(fileBytes(path("ZORV_TXT.TMP")).startsWith("{\\rtf"));
    EXPECT_EQ(contentfiles::readContentFile(path("ZORV_TXT.TMP"), FileForm::RichText).text,
              "1+1\r\n 2");
    // The installed file is plain text and reads as such.
    ASSERT_TRUE(contentfiles::writeContentFile(path("first.TMP"), "$%$FIRST_START$%$", QFont(),
                                               Qt::black, error));
    // Asking for rich text does not force it on reading: a file without the RTF start comes back
    // as the plain text it is.
    EXPECT_EQ(contentfiles::readContentFile(path("first.TMP"), FileForm::RichText).text,
              "$%$FIRST_START$%$");
    const contentfiles::ContentRead none = contentfiles::readContentFile(path("none.TMP"));
    EXPECT_FALSE(none.ok);
    EXPECT_FALSE(none.error.isEmpty());
}

// A worksheet is never saved onto a FIFO or a device: the text says why, the node stays.
TEST_F(ContentFileTest, AFifoOrADeviceIsNoWorksheetFile)
{
    // The FIFO is a target in every run. The device node joins the list only if mknod succeeds,
    // which normally takes root rights, so an ordinary user tests the FIFO alone.
    QStringList targets{path("fifo.txt")};
    ASSERT_EQ(::mkfifo(QFile::encodeName(targets[0]).constData(), 0600), 0);
    if (::mknod(QFile::encodeName(path("null.txt")).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        targets << path("null.txt");
    for (const QString& target : targets) {
        // The node is examined before and after the write. st_mode includes the file type, so a
        // regular file renamed over the node would show, and st_rdev tells whether it is still the
        // same device.
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &before), 0);
        QString error;
        // A plain blocking open of a FIFO for writing waits until a reader comes, so the refusal
        // has to come before such an open or the test would hang here.
        EXPECT_FALSE(contentfiles::writeContentFile(target, "1+1", QFont(), Qt::black, error));
        EXPECT_EQ(error, ComBas::resText(3400)) << target.toStdString();
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
    }
}

TEST_F(ContentFileTest, PlainTextEncodings)
{
    // Written as UTF-8 without a byte-order mark; read in any of the forms.
    EXPECT_EQ(ansi::encodePlainText("Länge"), QByteArray("L\xC3\xA4nge"));
    // The literal is split in front of the 3 because a hex escape takes in every hex digit that
    // follows: "\xB73" would be one escape and not the byte B7 and a "3".
    EXPECT_EQ(ansi::encodePlainText("x→y 2 + i·3"), QByteArray("x\xE2\x86\x92y 2 + i\xC2\xB7" "3"));
    // E4 would open a three-byte sequence in UTF-8, but "n" cannot continue it, so the byte is
    // read as the Windows-1252 "ä".
    EXPECT_EQ(ansi::decodePlainText("L\xE4nge"), "Länge");
    EXPECT_EQ(ansi::decodePlainText("L\xC3\xA4nge"), "Länge");
    // The three bytes of the byte-order mark are dropped and do not reach the text.
    EXPECT_EQ(ansi::decodePlainText("\xEF\xBB\xBFx"), "x");
    // UTF-8 with one stray byte: only that byte is read as Windows-1252.
    EXPECT_EQ(ansi::decodePlainText("' Gr\xC3\xBC\xC3\x9F" "e \xC3\xA4\xC3\xB6\xC3\xBC\ncaf\xE9\ngr\xC3\xB6\xC3\x9F" "e := 1"),
              "' Grüße äöü\ncafé\ngröße := 1");
    // E2 82 lacks its third byte, so each byte is read by itself, as "â" and "‚"; 80 has no lead
    // byte and gives "€", and C3 at the end of the data gives "Ã".
    EXPECT_EQ(ansi::decodePlainText("\xE2\x82 \x80\xC3"), "â‚ €Ã"); // cut sequences, a lone tail
}

// A soft line break, as word processors write it, ends a worksheet line.
TEST_F(ContentFileTest, RichTextSoftLineBreakEndsTheLine)
{
    QFile f(path("soft.rtf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // \line is the soft break and \par the end of a paragraph; both have to end a worksheet line.
    f.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Calibri;}}\\pard\\f0\\fs22 a := 2\\line a*3\\par}");
    f.close();
    const contentfiles::ContentRead read = contentfiles::readContentFile(path("soft.rtf"));
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    // Only the start is compared, so what the closing \par adds behind "a*3" stays open.
    EXPECT_TRUE(read.text.startsWith("a := 2\r\na*3")) << read.text.toStdString();
}

TEST_F(ContentFileTest, RichTextWithANulInBinaryDataReads)
{
    // The length is given because the four bytes after \bin4 hold NULs; a constructor that looks
    // for the end of the string would stop at the first one, after 29 of the 43 bytes.
    const QByteArray bytes("{\\rtf1\\ansi 1+1{\\*\\pict\\bin4 \0\x01\0\x02}\\par 2*3}", 43);
    // This guards the hand-counted 43: with a wrong count the array would no longer end with the
    // closing brace.
    ASSERT_TRUE(bytes.contains('\0') && bytes.endsWith("2*3}"));
    QFile f(path("bin.rtf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const contentfiles::ContentRead read = contentfiles::readContentFile(path("bin.rtf"));
    EXPECT_TRUE(read.ok) << read.error.toStdString();
    EXPECT_TRUE(read.text.contains("1+1") && read.text.contains("2*3")) << read.text.toStdString();
    // The picture data has to be skipped by its byte count and must not leak into the text.
    EXPECT_FALSE(read.text.contains(QChar(0)));
}

TEST_F(ContentFileTest, FailedSaveIsReportedAndNothingElseHappens)
{
    // The list is declared before the hook that refers to it, so it is destroyed after the hook.
    std::vector<modal::Question> asked;
    modal::ScopedHook hook([&asked, this](const modal::Question& q) -> std::optional<int> {
        asked.push_back(q);
        return 0;
    });
    // The folders in this path do not exist, so the write fails although the dialog was accepted.
    ComBas::writeSetting(20, dir.filePath("missing/folder/t.txt"));
    EXPECT_FALSE(contentfiles::saveContentAs(editor, QFont(), Qt::black, savedAt));
    // Two questions are expected: the save dialog, then the message about the failure.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].kind, "message");
    EXPECT_EQ(asked[1].title, "Speichern");
    EXPECT_TRUE(asked[1].text.startsWith("Fehler beim Speichern")) << asked[1].text.toStdString();
    EXPECT_TRUE(asked[1].text.contains("folder/t.txt: ")) << asked[1].text.toStdString();
    EXPECT_EQ(ComBas::readSetting(20), dir.filePath("missing/folder/t.txt"));
}

TEST_F(ContentFileTest, AFullDiskKeepsTheSavedFileWholeAndIsReported)
{
    QString error;
    // The first save runs without a limit and leaves the content that must outlive the failed one.
    ASSERT_TRUE(contentfiles::writeContentFile(path("t.txt"), "old", QFont(), Qt::black, error));
    std::vector<modal::Question> asked;
    modal::ScopedHook hook([&asked](const modal::Question& q) -> std::optional<int> {
        asked.push_back(q);
        return 0;
    });
    ComBas::writeSetting(20, path("t.txt"));
    editor.setPlainText("1+1\n2");
    // A space of 2 is far too little for the header line alone, so the save breaks off while
    // writing.
    atomicwrite::setSpaceLeftForTests(2);
    // The result is kept and checked only after the limit is lifted: an assertion that left the
    // test in between would leave the limit set for the tests that follow.
    const bool saved = contentfiles::saveContentAs(editor, QFont(), Qt::black, savedAt);
    atomicwrite::setSpaceLeftForTests(-1);
    EXPECT_FALSE(saved);
    ASSERT_FALSE(asked.empty());
    EXPECT_TRUE(asked.back().text.startsWith("Fehler beim Speichern")) << asked.back().text.toStdString();
    // The old content must be there whole, neither cut to nothing nor partly overwritten by the
    // failed write.
    EXPECT_EQ(fileBytes(path("t.txt")), "old");
}

TEST_F(ContentFileTest, OpenReplacesTheTextAndCancelChangesNothing)
{
    QString error;
    ASSERT_TRUE(contentfiles::writeContentFile(path("in.rtf"), "'head\r\n\r\n1+1", QFont(),
                                               Qt::black, error));
    editor.setPlainText("old");
    ComBas::writeSetting(20, path("in.rtf"));
    {
        // This hook ends with the block, before the accepting one below is installed.
        modal::ScopedHook cancel([](const modal::Question&) { return std::optional<int>(1); });
        EXPECT_FALSE(contentfiles::openContent(editor));
    }
    EXPECT_EQ(editor.toPlainText(), "old");
    modal::ScopedHook accept([](const modal::Question&) { return std::optional<int>(0); });
    ASSERT_TRUE(contentfiles::openContent(editor));
    // The next formula gets a line of its own behind the text.
    EXPECT_EQ(crlf::text(*editor.document()), "'head\r\n\r\n1+1\r\n");
    // The caret stands at the very end, with a line break counted as two: 5 for 'head, 2 and 2 for
    // the breaks, 3 for 1+1 and 2 for the added break make 14.
    EXPECT_EQ(crlf::selection(editor).start, 14);
}

// Answers Escape at one poll (none: never) and notes the editor's text at every poll.
class WatchingEscape : public keystate::EscapePoller {
public:
    // The editor is held by reference, and the poller itself is installed by its address, so the
    // test has to uninstall it before the object goes out of scope.
    WatchingEscape(const QTextEdit& editor, int pressAt) : editor_(editor), pressAt_(pressAt) {}
    bool escapePressed() override
    {
        // The text is noted before the answer is given, so the poll that stops the load counts
        // too: pressAt 2 leaves two entries. As the size is at least 1 here, a pressAt of 0 never
        // matches.
        seen.push_back(editor_.toPlainText());
        return int(seen.size()) == pressAt_;
    }
    std::vector<QString> seen;

private:
    const QTextEdit& editor_;
    int pressAt_;
};

TEST_F(ContentFileTest, ALargeFileComesInWholeOrNotAtAllAndEscapeStopsIt)
{
    QString text;
    // The text grows to just over three and a half steps, so the load has three full steps and a
    // shorter last one.
    while (text.size() < 3 * contentfiles::kStepCharacters + contentfiles::kStepCharacters / 2)
        text += "area := pi*r^2 ' a circle\r\n 3.14\r\n";
    {
        // The block closes the file, which writes out its buffered bytes, before openContent reads
        // it.
        QFile f(path("large.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toLatin1());
    }
    // The highlighter gets the address of this state, so it is declared ahead of the loop and
    // outlives the documents built there.
    EvalState state;
    modParser::initParser(state, 8);
    modal::ScopedHook accept([](const modal::Question&) { return std::optional<int>(0); });
    // The stopped load comes first, then the same file is loaded to the end.
    for (const int escapeAt : {2, 0}) {
        const bool completes = escapeAt == 0;
        editor.setPlainText("old");
        ComBas::writeSetting(20, path("large.txt"));
        WatchingEscape escape(editor, escapeAt);
        keystate::setEscapePoller(&escape);
        std::vector<QString> progress;
        int replaced = 0;
        // A QPointer turns null when its object is destroyed, so it shows later whether the new
        // document, and the highlighter with it, was thrown away.
        QPointer<WorksheetHighlighter> colouring; // the new document owns it
        contentfiles::OpenHooks hooks;
        // The hook gets the new document while it is still empty, so a highlighter attached here
        // sees the text arrive.
        hooks.prepare = [&](QTextDocument& doc) {
            EXPECT_TRUE(doc.isEmpty());
            colouring = new WorksheetHighlighter(&doc, {&state, nullptr});
        };
        hooks.showProgress = [&](const QString& shown) { progress.push_back(shown); };
        hooks.replaced = [&] { ++replaced; };
        EXPECT_EQ(contentfiles::openContent(editor, hooks), completes) << escapeAt;
        // The poller is removed while it still exists; the pointer would dangle after this pass of
        // the loop.
        keystate::setEscapePoller(nullptr);

        // The editor showed the old text at every step but the last (after which the text is in
        // and shown), and then the file whole or nothing.
        EXPECT_EQ(escape.seen.size(), completes ? 3u : 2u);
        // The count is 3 for a complete load because the poll comes between steps and not after
        // the last one. The new text is built out of sight, so even the third poll still finds
        // "old".
        for (const QString& shown : escape.seen)
            EXPECT_EQ(shown, "old");
        // This file already ends with a line break, so unlike the shorter one in the test above it
        // gets no further one.
        EXPECT_EQ(crlf::text(*editor.document()), completes ? text : "old");
        EXPECT_EQ(replaced, completes ? 1 : 0);
        ASSERT_GE(progress.size(), 2u);
        // After the first step 1 of about 3.5 parts is in, which is 28.5 percent and is shown
        // without its fraction as 28.
        EXPECT_TRUE(progress.front().startsWith("Laden: 28 %")) << progress.front().toStdString();
        EXPECT_EQ(progress.back(), completes ? QString() : "Laden abgebrochen, nichts geändert");
        // Coloured as it came in (the comment of the last formula), or gone with the document.
        EXPECT_EQ(colouring.isNull(), !completes);
        if (completes) {
            // The text ends with a line break, so the last block is empty; the one before it is "
            // 3.14" and the one before that the formula.
            const QTextBlock formula = editor.document()->lastBlock().previous().previous();
            // A syntax highlighter puts its colours into the block's layout and not into the
            // document's own character formats, so they are looked up there.
            const QList<QTextLayout::FormatRange> colours = formula.layout()->formats();
            EXPECT_TRUE(std::any_of(colours.begin(), colours.end(), [&](const auto& r) {
                return r.start == formula.text().indexOf('\'') &&
                       r.format.foreground().color() == highlight::colour(highlight::Comment);
            }));
        }
    }
}

// A worksheet file of megabytes is decoded and split into lines in steps, each asking whether
// to go on: read whole, it is the text with every line break as CR LF (a CR LF across two steps
// one break); a no stops the read with nothing read.
TEST_F(ContentFileTest, ALargeFileIsReadInStepsThatCanStopIt)
{
    constexpr int kMegabyte = 1 << 20;
    // The CR is the last byte of the second megabyte and the LF the first of the third, so a piece
    // ending there parts them. Further on come a lone CR, a two-byte "ä" and a lone LF.
    const QByteArray bytes = QByteArray(2 * kMegabyte - 1, 'x') + "\r\n" +
                             QByteArray(2 * kMegabyte, 'y') + "\r" + "\xc3\xa4\n" +
                             QByteArray(kMegabyte, 'z');
    {
        QFile f(path("large.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // CR LF, CR and LF each become one CR LF, so the three kinds of break in the file look alike
    // here.
    const QString expected = QString(2 * kMegabyte - 1, u'x') + "\r\n" +
                             QString(2 * kMegabyte, u'y') + "\r\n" + QStringLiteral("\u00e4") +
                             "\r\n" + QString(kMegabyte, u'z');
    int asked = 0;
    const contentfiles::ContentRead whole =
        contentfiles::readContentFile(path("large.txt"), contentfiles::FileForm::ByName, [&](qint64, qint64) {
            ++asked;
            return true;
        });
    ASSERT_TRUE(whole.ok);
    // The texts are compared inside EXPECT_TRUE, as EXPECT_EQ would print megabytes on a failure.
    EXPECT_TRUE(whole.text == expected);
    EXPECT_GE(asked, 6); // at the start, between the pieces, at the end
    // The count from the full read places the last refusal at the question before the final one;
    // the other two come early in the read.
    for (const int no : {2, 4, asked - 1}) {
        int questions = 0;
        const contentfiles::ContentRead stopped = contentfiles::readContentFile(
            path("large.txt"), contentfiles::FileForm::ByName,
            [&](qint64, qint64) { return ++questions < no; });
        // A stopped read is told apart from a failed one by its flag, and no partial text is
        // handed out. The number of questions equals the number of the refusal, so nothing is
        // asked after a no.
        EXPECT_FALSE(stopped.ok) << no;
        EXPECT_TRUE(stopped.stopped) << no;
        EXPECT_TRUE(stopped.text.isEmpty()) << no;
        EXPECT_EQ(questions, no);
    }
}

TEST_F(ContentFileTest, AFileThatCannotBeLoadedLeavesTheSheetAndSaysWhy)
{
    // The RTF ends in the middle of a formula and without its closing brace.
    const QByteArray truncated = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard 1+1\\par 2*";
    struct Case {
        const char* name;
        QByteArray bytes; // none: a folder of that name
        const char* reason;
    };
    // Each reason is a fragment of the message the user must see. The binary entry gives its
    // length of 16 because its bytes hold NULs.
    const Case cases[] = {
        {"empty.rtf", "", "die Datei ist leer"},
        {"binary.rtf", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "keinen Text"},
        {"folder.rtf", QByteArray(), "keine gewöhnliche Datei"},
        {"missing.txt", QByteArray(), "No such file"},
    };
    QDir().mkdir(path("folder.rtf"));
    for (const Case& c : cases) {
        // These two get no file: the folder was made above, and the missing one must stay missing.
        if (QString(c.name) != "folder.rtf" && QString(c.name) != "missing.txt") {
            QFile f(path(c.name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        editor.setPlainText("old");
        ComBas::writeSetting(20, path(c.name));
        std::vector<modal::Question> asked;
        modal::ScopedHook hook([&asked](const modal::Question& q) -> std::optional<int> {
            asked.push_back(q);
            return 0;
        });
        EXPECT_FALSE(contentfiles::openContent(editor)) << c.name;
        EXPECT_EQ(editor.toPlainText(), "old") << c.name;
        // The open dialog comes first and the message second, so the message is the entry at index
        // 1.
        ASSERT_EQ(asked.size(), 2u) << c.name;
        EXPECT_EQ(asked[1].title, "Rechnerinhalt öffnen");
        const QString text = asked[1].text;
        EXPECT_TRUE(text.contains(QString(c.name) + " kann nicht ge")) << text.toStdString();
        EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
        EXPECT_EQ(ComBas::readSetting(20), path(c.name)); // not remembered as the last file
    }

    // Plain text named .rtf reads as plain text; a damaged rich-text file asks first.
    const std::pair<const char*, QByteArray> readable[] = {{"plain.rtf", "1+2\r\n 3\r\nnotes"},
                                                           {"cut.rtf", truncated}};
    for (const auto& [name, bytes] : readable) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The damaged file is first refused and then accepted, so the first pass must leave "old" and
    // the second must replace it.
    for (const int answer : {1, 0}) {
        editor.setPlainText("old");
        ComBas::writeSetting(20, path("cut.rtf"));
        std::vector<modal::Question> asked;
        modal::ScopedHook hook([&](const modal::Question& q) -> std::optional<int> {
            asked.push_back(q);
            // The question is already in the list when this is evaluated, so size 1 means the open
            // dialog, which is accepted; the question about the damage gets the answer under test.
            return asked.size() == 1 ? 0 : answer;
        });
        EXPECT_EQ(contentfiles::openContent(editor), answer == 0);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_TRUE(asked[1].text.contains("cut.rtf ist besch")) << asked[1].text.toStdString();
        // What stands in front of the cut is kept, "2*" included, and the text gets a line end for
        // the next formula.
        EXPECT_EQ(editor.toPlainText(), answer == 0 ? "1+1\n2*\n" : "old");
    }
    modal::ScopedHook accept([](const modal::Question&) { return std::optional<int>(0); });
    ComBas::writeSetting(20, path("plain.rtf"));
    ASSERT_TRUE(contentfiles::openContent(editor));
    EXPECT_EQ(editor.toPlainText(), "1+2\n 3\nnotes\n");
}

// A worksheet large enough for the question is read in steps as well, before its document is
// built: the progress shows from the start, and Escape stops the read at once, with the editor's
// text kept. Without Escape the progress runs on through the build to the end.
TEST_F(ContentFileTest, EscapeStopsTheReadOfALargeFileBeforeItsDocumentIsBuilt)
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    const QByteArray line = "area := pi*r^2 ' a circle\\par\r\n";
    // Five megabytes lie above the size at which the user is asked, since the test below is
    // already asked at one byte over four. The hook accepts that question as well.
    while (rtf.size() < (qint64(5) << 20))
        rtf += line;
    rtf += "}";
    {
        QFile f(path("large.rtf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rtf);
    }
    modal::ScopedHook accept([](const modal::Question&) { return std::optional<int>(0); });
    for (const int escapeAt : {3, 0}) {
        SCOPED_TRACE(escapeAt);
        const bool completes = escapeAt == 0;
        editor.setPlainText("old");
        ComBas::writeSetting(20, path("large.rtf"));
        WatchingEscape escape(editor, escapeAt);
        keystate::setEscapePoller(&escape);
        std::vector<int> percents;
        QString last;
        contentfiles::OpenHooks hooks;
        hooks.showProgress = [&](const QString& shown) {
            last = shown;
            // "Laden: " has 7 characters, so "Laden: 28 %" leaves "28 %", and the part before the
            // blank is the number. Other texts, the empty one and the one about the stop, are only
            // kept as the last text.
            if (shown.startsWith("Laden: "))
                percents.push_back(shown.mid(7).section(' ', 0, 0).toInt());
        };
        EXPECT_EQ(contentfiles::openContent(editor, hooks), completes);
        keystate::setEscapePoller(nullptr);
        for (const QString& shown : escape.seen)
            EXPECT_EQ(shown, "old");
        ASSERT_FALSE(percents.empty());
        // Reading and building share one scale, so the percentage must not fall back when the one
        // hands over to the other.
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        if (!completes) {
            EXPECT_EQ(escape.seen.size(), 3u); // no poll after Escape: the read stopped there
            EXPECT_LT(percents.back(), 50);    // still reading
            EXPECT_EQ(last, "Laden abgebrochen, nichts geändert");
            EXPECT_EQ(editor.toPlainText(), "old");
            continue;
        }
        // The read takes the lower half of the scale and the build the upper half, so a complete
        // load has to show values from both.
        EXPECT_LT(percents.front(), 50);
        EXPECT_GE(percents.back(), 50);
        EXPECT_EQ(last, QString());
        EXPECT_TRUE(editor.toPlainText().startsWith("area := pi*r^2 ' a circle\n"));
    }
}

TEST_F(ContentFileTest, AVeryLargeFileIsOpenedOnlyWhenTheUserAgrees)
{
    {
        QFile f(path("big.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte more than 4 MB is enough for the question. The size is shown in units of
        // 1048576 bytes: 4194305 bytes give 4.0, while units of a million would give 4.2.
        ASSERT_TRUE(f.resize((qint64(4) << 20) + 1)); // a file of NUL bytes: never read if refused
    }
    editor.setPlainText("old");
    ComBas::writeSetting(20, path("big.txt"));
    std::vector<modal::Question> asked;
    modal::ScopedHook hook([&asked](const modal::Question& q) -> std::optional<int> {
        asked.push_back(q);
        return asked.size() == 1 ? 0 : 1; // the file, then No
    });
    EXPECT_FALSE(contentfiles::openContent(editor));
    ASSERT_EQ(asked.size(), 2u);
    // Either decimal sign is accepted, as it may follow the number display setting.
    EXPECT_TRUE(asked[1].text.contains("big.txt ist 4,0 MB gro") ||
                asked[1].text.contains("big.txt ist 4.0 MB gro"))
        << asked[1].text.toStdString();
    EXPECT_EQ(editor.toPlainText(), "old");
}

TEST_F(ContentFileTest, PrintsTheWholeTextOrTheSelectionToPdf)
{
    EvalState state;
    modParser::initParser(state, 8);
    WorksheetHighlighter highlighter(editor.document(), {&state, nullptr});
    editor.setPlainText("1+1\n 2\nsin(pi/2) ' a comment\n 1");
    {
        // The block destroys the writer, which finishes the PDF; until then the file cannot be
        // read back as a whole.
        QPdfWriter whole(path("whole.pdf"));
        contentfiles::printContent(editor, whole);
    }
    // /Count in the page tree of a PDF is its number of pages.
    EXPECT_TRUE(fileBytes(path("whole.pdf")).contains("/Count 1"));
    // Start 0 and length 3 select "1+1"; with a selection only that part is printed.
    crlf::select(editor, 0, 3);
    {
        QPdfWriter part(path("part.pdf"));
        contentfiles::printContent(editor, part);
    }
    const QByteArray pdf = fileBytes(path("part.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_TRUE(pdf.contains("/Count 1"));
    // The pages read back hold the lines printed.
    const QString whole = pdfText(path("whole.pdf"));
    for (const char* line : {"1+1", "sin(pi/2)", "a comment"})
        EXPECT_TRUE(whole.contains(QString::fromLatin1(line))) << line << whole.toStdString();
    const QString part = pdfText(path("part.pdf"));
    EXPECT_TRUE(part.contains("1+1"));
    EXPECT_FALSE(part.contains("sin"));
    // With this variable set to a path, the printed file is kept there for a look. QFile::copy
    // does not overwrite, so an existing file at that path stays as it is.
    if (qEnvironmentVariableIsSet("ZV_KEEP_PRINT"))
        QFile::copy(path("whole.pdf"), qEnvironmentVariable("ZV_KEEP_PRINT"));
}

// A line wider than the page goes on behind a mark, so that each worksheet line, a matrix row
// too, reads back as one line; it breaks after a blank or a separator, never inside a number.
TEST_F(ContentFileTest, AWideLinePrintsAsOneLineGoingOnBehindMarks)
{
    // The cells run from 1 to 120 across the three rows without a repeat, so a lost, doubled or
    // misplaced cell shows up in the comparison.
    QStringList cells[3], rows;
    for (int r = 0; r < 3; ++r) {
        for (int c = 1; c <= 40; ++c)
            cells[r] << QString::number(40 * r + c);
        rows << cells[r].join(u':');
    }
    const QString input = "m := matrix(" + rows.join("; ") + ")";
    QStringList shown{input};
    for (const QStringList& row : cells)
        shown << ' ' + row.join(" \t");
    // 300 digits offer no place for a break, so this line has to be cut at the line end.
    const QString digits = QString("1234567890").repeated(30); // too long for any line: cut
    shown << digits;
    editor.setPlainText(shown.join(u'\n'));
    {
        QPdfWriter pdf(path("wide.pdf"));
        contentfiles::printContent(editor, pdf);
    }
    // The printed pieces of each worksheet line: a printed line behind the mark goes on.
    QList<QStringList> lines;
    const QString pages = pdfText(path("wide.pdf"));
    for (const QString& printed : pages.split(u'\n')) {
        const QString piece = printed.trimmed().remove(u'\f');
        if (piece.isEmpty())
            continue;
        // A piece behind the mark belongs to the worksheet line before it, so it is added there
        // without the mark. A mark on the very first printed line would have nothing to continue.
        if (piece.startsWith(printlines::continuationMark)) {
            ASSERT_FALSE(lines.isEmpty());
            lines.last() << piece.mid(printlines::continuationMark.size()).trimmed();
        } else {
            lines << QStringList{piece};
        }
    }
    ASSERT_FALSE(lines.isEmpty());
    // The page number is the last thing printed. Taking it off leaves the five worksheet lines:
    // the input, three matrix rows and the digits.
    EXPECT_EQ(lines.takeLast(), QStringList{"1"}) << pages.toStdString(); // the page number
    ASSERT_EQ(lines.size(), 5) << pages.toStdString();
    EXPECT_GT(lines[4].size(), 1);
    EXPECT_EQ(lines[4].join(QString()), digits);
    EXPECT_GT(lines[0].size(), 2); // the input line did go on
    // Pieces are trimmed and a line may break after a blank, so the blanks at the breaks are gone;
    // both sides are compared without any.
    EXPECT_EQ(lines[0].join(QString()).remove(u' '), QString(input).remove(u' '));
    for (int r = 0; r < 3; ++r) {
        EXPECT_GT(lines[r + 1].size(), 1) << r;
        // The pieces are joined with a blank, so a number broken in two would read as two cells
        // and the row would no longer match.
        EXPECT_EQ(lines[r + 1].join(u' ').simplified().split(u' '), cells[r]) << r;
    }
    // The input line goes on behind a separator, not inside a number.
    for (qsizetype i = 1; i < lines[0].size(); ++i)
        EXPECT_FALSE(lines[0][i - 1].back().isDigit() && lines[0][i].front().isDigit())
            << lines[0][i - 1].toStdString() << " / " << lines[0][i].toStdString();
}

// The pages hold every line once, in order, each page its number; chosen pages print alone.
TEST_F(ContentFileTest, EveryLinePrintsOnceOnTheChosenPages)
{
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines << "line " + QString::number(i);
    editor.setPlainText(lines.join(u'\n'));
    // Each page ends with a form feed, so splitting leaves an empty entry behind the last page; it
    // is dropped to make the size the number of pages.
    const auto pagesOf = [this](const QString& pdf) {
        QStringList pages = pdfText(path(pdf)).split(u'\f');
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    };
    {
        QPdfWriter all(path("all.pdf"));
        contentfiles::printContent(editor, all);
    }
    const QStringList pages = pagesOf("all.pdf");
    // More than three pages are needed so that the range 2 to 3 below leaves out pages on both
    // sides.
    ASSERT_GT(pages.size(), 3);
    QStringList printed;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        QStringList rows = pages[p].split(u'\n', Qt::SkipEmptyParts);
        // Blank rows at the foot are removed first, so that the last row left is the page number.
        while (!rows.isEmpty() && rows.last().trimmed().isEmpty())
            rows.removeLast();
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.takeLast().trimmed(), QString::number(p + 1));
        for (const QString& row : rows)
            printed << row.trimmed();
    }
    EXPECT_EQ(printed, lines);
    {
        QPdfWriter part(path("part.pdf"));
        QPageRanges chosen;
        // Page ranges count from 1 and include both ends, while the list counts from 0: pages 2
        // and 3 are the two entries from index 1. Whole pages are compared, so they must also keep
        // their own numbers, 2 and 3.
        chosen.addRange(2, 3);
        part.setPageRanges(chosen);
        contentfiles::printContent(editor, part);
    }
    EXPECT_EQ(pagesOf("part.pdf"), pages.mid(1, 2));
}

// Where a printed line may end ("|"): after a blank or a separator, not inside a number, a name
// or an operator of two characters.
TEST_F(ContentFileTest, PrintedLinesBreakOnlyBetweenNumbersAndNames)
{
    for (const QString& marked : {u"m |:= |matrix|(|1:|23:|4.5; |41)"_qs, u"1E-5|+2|*|-3,5"_qs,
                                 u"x|<=|y_2 |' |a |comment"_qs, u"1.5e+300"_qs}) {
        QString text;
        QList<int> expected;
        for (const QChar c : marked) {
            // The bar itself is not copied, so the length so far is the position of the break.
            // "1E-5|+2|*|-3,5" gives the text 1E-5+2*-3,5 and the breaks 4, 6 and 7: the minus of
            // the exponent stays inside its number, and a sign stays with the number behind it.
            if (c == u'|')
                expected << int(text.size());
            else
                text += c;
        }
        QList<int> allowed;
        // The positions at both ends are asked too; as no sample has a bar there, a break must be
        // refused.
        for (int pos = 0; pos <= text.size(); ++pos)
            if (printlines::breakAllowed(text, pos))
                allowed << pos;
        EXPECT_EQ(allowed, expected) << marked.toStdString();
    }
}

// The red wavy marks of a faulty line are the screen's: the printed page shows the text alone.
TEST_F(ContentFileTest, PrintedPagesCarryNoFaultMarks)
{
    EvalState state;
    modParser::initParser(state, 8);
    WorksheetHighlighter highlighter(editor.document(), {&state, nullptr});
    editor.setPlainText("1+zzzzzzzzzzzzzzzzzzzzzzzz\n2");
    highlight::markFaults(editor.document()->firstBlock(), {{2, 26}});
    const auto marked = [](const QTextBlock& line) {
        const auto formats = line.layout()->formats();
        return std::any_of(formats.begin(), formats.end(), [](const QTextLayout::FormatRange& r) {
            return r.format.underlineStyle() == QTextCharFormat::WaveUnderline;
        });
    };
    // Without this check a missing mark would let the red count of 0 below pass for the wrong
    // reason.
    ASSERT_TRUE(marked(editor.document()->firstBlock())); // on the screen
    {
        QPdfWriter page(path("marks.pdf"));
        contentfiles::printContent(editor, page);
    }
    const QImage picture = pdfPage(path("marks.pdf"), 100);
    ASSERT_FALSE(picture.isNull());
    int red = 0, dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Each condition adds 1 for a pixel that meets it. The pale pixels at the smoothed
            // edges of letters are neither red nor dark and count for nothing.
            red += c.red() > 200 && c.green() < 90 && c.blue() < 90;
            dark += c.red() < 100 && c.green() < 100 && c.blue() < 100;
        }
    // An empty page would have no red pixel either, so the dark ones prove that the text was
    // drawn.
    EXPECT_GT(dark, 50); // the text is there
    EXPECT_EQ(red, 0);
}

TEST_F(ContentFileTest, PasteCopyCutKeepTheCaretRules)
{
    editor.setPlainText("abc def");
    crlf::select(editor, 4, 3);
    textcommands::pasteTxt(editor, "x\ny");
    // The paste replaces "def" and its \n becomes a line break counted as two: 4 for "abc ", 1 for
    // x, 2 for the break and 1 for y put the caret at 8.
    EXPECT_EQ(crlf::text(*editor.document()), "abc x\r\ny");
    EXPECT_EQ(crlf::selection(editor).start, 8); // behind the pasted text

    crlf::select(editor, 0, 3);
    textcommands::copyToClipboard(editor);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "abc");
    // Copying drops the selection and leaves the caret at its start.
    EXPECT_EQ(crlf::selection(editor).start, 0);
    EXPECT_EQ(crlf::selection(editor).length, 0);

    // The four units are the blank, the x and the CR and LF of the break, so cutting them joins
    // the two lines.
    crlf::select(editor, 3, 4);
    textcommands::cutToClipboard(editor);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), " x\r\n");
    EXPECT_EQ(crlf::text(*editor.document()), "abcy");

    QGuiApplication::clipboard()->clear();
    crlf::select(editor, 1, 2);
    textcommands::pasteFromClipboard(editor); // an empty clipboard only removes the selection
    EXPECT_EQ(crlf::text(*editor.document()), "ay");

    crlf::select(editor, 1, 1);
    // With false the command selects nothing: it drops the selection and keeps the caret at its
    // start. With true it takes the whole text, here the two characters "ay".
    textcommands::selectAllText(editor, false);
    EXPECT_EQ(crlf::selection(editor).start, 1);
    EXPECT_EQ(crlf::selection(editor).length, 0);
    textcommands::selectAllText(editor, true);
    EXPECT_EQ(crlf::selection(editor).length, 2);
}

} // namespace
