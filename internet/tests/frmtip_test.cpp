#include "internet/frmtip.h"

#include "internet/feedback.h"
#include "internet/mailrelay.h"
#include "math/unitconversion.h"
#include "matrixstore/matrixstore.h"
#include "platform/core/keystate.h"
#include "services/rtfescape.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/msgdialog.h"
#include "services/ui/rtfplain.h"
#include "tests/support/modalscript.h"
#include "internet/tests/servicetestsupport.h"
#include "tests/support/testprogramfolder.h"
#include "updater/tests/servers.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

QString plain(int id)
{
    return ComBas::rtfToPlain(ComBas::resText(id));
}

// A program folder whose relay is the local server, a usage source with fixed facts, and a hook
// that records the form's messages.
class TipForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        setServiceAddress(folder, QStringLiteral("relay"), server.base());
        ComBas::setDesktop(&desktop);
        frmTip::setUsageSource([this] { return facts; });
        ComBas::writeSetting(66, QStringLiteral("old@x.org") + ComBas::fieldSep + "kept");
        ComBas::resetRelayRequestLimitForTests();
    }
    void TearDown() override
    {
        ComBas::resetRelayRequestLimitForTests();
        frmTip::setUsageSource(nullptr);
        ComBas::setDesktop(nullptr);
        ComBas::langOffset = 0;
    }

    // The form's messages while it runs f.
    template <typename F>
    QStringList messages(F f)
    {
        QStringList texts;
        modal::ScopedHook hook([&texts](const modal::Question& q) {
            texts << q.kind + ':' + q.text;
            return std::optional<int>(0);
        });
        f();
        return texts;
    }

    static void fill(frmTip::Form& form, const QString& name, const QString& address,
                     const QString& subject, const QString& comment)
    {
        form.txtT(0)->setText(name);
        form.txtT(1)->setText(address);
        form.txtT(2)->setText(subject);
        form.rBM()->setPlainText(comment);
    }

    // The query values of the last relay request by key.
    std::map<QString, QString> lastMail() const
    {
        std::map<QString, QString> values;
        if (server.requested.isEmpty())
            return values;
        const QUrlQuery query(QUrl(QStringLiteral("http://h") + server.requested.last()));
        for (const auto& [key, value] : query.queryItems(QUrl::FullyEncoded))
            values[key] = QUrl::fromPercentEncoding(QString(value).replace(u'+', u' ').toLatin1());
        return values;
    }

    // Presses Send and waits on the event loop for the relay's answer.
    static void send(frmTip::Form& form)
    {
        form.cmdOK_Click();
        EXPECT_TRUE(waitUntil([&form] { return !form.sending(); }));
    }

    static QString storedAddress() { return ComBas::recField(0, ComBas::readSetting(66)); }

    TestProgramFolder folder;
    LocalHttpServer server;
    RecordingDesktop desktop;
    frmTip::UsageFacts facts{.product = "Zorvan Pro", .title = "Zorvan Pro BETA",
                             .version = "2.04.013", .now = "14.12.2026 22:00:00",
                             .statistics = {}, .secondsThisRun = 3, .evaluationsThisRun = 2,
                             .plainTextChars = 4, .richTextChars = 50, .undoBytes = 10,
                             .workspace = {}, .systemInfo = "\r\nSYSTEM-INFORMATION"};
};

TEST_F(TipForm, EachModeShowsItsPartsAndTexts)
{
    struct Case {
        QString mode;
        QString caption;
        bool mail;
        QString report; // the report modes' text
    };
    const QString units = modMathConversion::unitListText(modMathConversion::buildUnitTable());
    const Case cases[] = {
        {"EF", plain(3036), true, {}},
        {"eb", plain(3035), true, {}},
        {"SYS", plain(1198), false, frmTip::usageReport(facts)},
        {"units", plain(1197), false, units},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        frmTip::Form form(c.mode);
        EXPECT_EQ(form.windowTitle(), c.caption);
        EXPECT_EQ(form.isMailMode(), c.mail);
        EXPECT_EQ(form.picEmail()->isVisibleTo(&form), c.mail);
        EXPECT_EQ(form.cmdNext()->isVisibleTo(&form), c.mail);
        EXPECT_EQ(form.lblReport()->isVisibleTo(&form), c.mail);
        EXPECT_TRUE(form.rBM()->isVisibleTo(&form));
        EXPECT_EQ(form.rBM()->isReadOnly(), !c.mail);
        EXPECT_EQ(form.cmdOK()->text(), plain(c.mail ? 1339 : 1301));
        EXPECT_EQ(form.cmdOK()->isDefault(), !c.mail);
        if (c.mail) {
            EXPECT_EQ(form.txtT(0)->text(), "");
            EXPECT_EQ(form.txtT(1)->text(), "old@x.org");
            EXPECT_EQ(form.txtT(2)->text(), plain(3038));
            EXPECT_EQ(form.rBM()->toPlainText(), "");
            EXPECT_EQ(form.label3()->text(), form.recipientAddress());
            EXPECT_TRUE(form.lblReport()->text().startsWith(plain(3445).toHtmlEscaped()));
            // The boxes start right of their labels.
            for (int i = 0; i < 3; ++i)
                EXPECT_GT(form.txtT(i)->x(), form.label1(i)->geometry().right()) << i;
            // The comment box fills the window between the mail panel and the note.
            EXPECT_EQ(form.rBM()->geometry().top(), form.picEmail()->geometry().bottom() + 1);
            EXPECT_LT(form.rBM()->geometry().bottom(), form.lblReport()->geometry().top());
        } else {
            EXPECT_EQ(form.rBM()->toPlainText(), QString(c.report).replace("\r\n", "\n"));
        }
    }
    EXPECT_EQ(frmTip::Form("EF").recipientAddress(), ComBas::feedbackMailAddress());
    EXPECT_EQ(frmTip::Form("EB").recipientAddress(), ComBas::supportMailAddress());

    ComBas::writeSetting(66, QString());
    EXPECT_EQ(frmTip::Form("EF").txtT(1)->text(), plain(3037));
}

TEST_F(TipForm, NameAndAddressAreCheckedBeforeAnythingIsStoredOrSent)
{
    struct Case {
        QString name;
        QString address;
        int message; // 0: accepted
    };
    const Case cases[] = {
        {"Ann", "a@b.cde", 0},   {"Ann", ".a@bcde", 0},   {"Ann", "a@b.cd", 3031},
        {"Ann", "abcdefg", 3031}, {"Ann", "ab@cdef", 3031}, {"Ann", plain(3037), 3031},
        {"   ", "a@b.cde", 3030}, {"", "a@b.cde", 3030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + '|' + c.address).toStdString());
        ComBas::writeSetting(66, QStringLiteral("old@x.org") + ComBas::fieldSep + "kept");
        server.requested.clear();
        frmTip::Form form("EF");
        fill(form, c.name, c.address, "s", "c");
        const QStringList asked = messages([&] { send(form); });
        ASSERT_EQ(asked.size(), 1);
        if (c.message) {
            EXPECT_EQ(asked.front(), "message:" + plain(c.message));
            EXPECT_TRUE(server.requested.isEmpty());
            EXPECT_EQ(storedAddress(), "old@x.org");
        } else {
            // No relay reply here: the send fails, the address is stored all the same.
            EXPECT_EQ(asked.front(), "message:" + plain(3032));
            EXPECT_EQ(server.requested.size(), 1);
            EXPECT_EQ(storedAddress(), c.address);
            EXPECT_EQ(ComBas::recField(1, ComBas::readSetting(66)), "kept");
        }
        EXPECT_TRUE(form.cmdOK()->isEnabled());
        EXPECT_EQ(form.result(), QDialog::Rejected); // still open
    }
}

// Characters the relay cannot carry (outside Windows-1252) would arrive as "?": the form names
// them, keeps the focus on their field and sends nothing. Those of the code page go.
TEST_F(TipForm, CharactersTheRelayCannotCarryAreNamedNotSent)
{
    struct Case {
        QString subject, comment;
        QString named; // empty: sent
        int field;     // the field with the focus afterwards: 2 subject, 3 comment
    };
    const Case cases[] = {
        {"Bug", "π ≈ 3,14 and π again", "π≈", 3},
        {"Wurzel √2", "ok", "√", 2},
        {"s", "emoji 😀 here", "😀", 3},
        {"Größe €", "Straße, naïve, «quoted»", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment.toStdString());
        server.requested.clear();
        frmTip::Form form("EF");
        form.show();
        fill(form, "Ann", "a@b.cde", c.subject, c.comment);
        const QStringList asked = messages([&] { send(form); });
        ASSERT_EQ(asked.size(), 1);
        if (c.named.isEmpty()) {
            EXPECT_EQ(server.requested.size(), 1);
            continue;
        }
        EXPECT_EQ(asked.front(), "message:" + ComBas::rtfToPlain(ComBas::resText(
                                                   3868, ComBas::rtfEscape(c.named))));
        EXPECT_TRUE(server.requested.isEmpty());
        QWidget* field = c.field == 3 ? static_cast<QWidget*>(form.rBM()) : form.txtT(c.field);
        EXPECT_TRUE(field->hasFocus() || QApplication::focusWidget() == nullptr);
        EXPECT_TRUE(form.cmdOK()->isEnabled());
    }
}

// Name, address and subject go into the head of the relay's mail, one line each: a line break
// or another control character there is refused with a message that names the field, before
// anything is stored or sent. The comment keeps its line breaks and tabs.
TEST_F(TipForm, OneLineFieldsRefuseLineBreaksBeforeAnythingIsSent)
{
    struct Case {
        QString name, address, subject;
        int field; // -1: sent
    };
    const Case cases[] = {
        {"Eve\r\nX-Evil: 1", "eve@example.org", "s", 0},
        {"Eve", "eve@example.org\r\nBcc: victim@example.org", "s", 1},
        {"Eve", "eve@example.org\n", "s", 1},
        {"Eve", "eve@example.org", "Hi\rBcc: x@y.org", 2},
        {"Eve", "eve@example.org", QString("a\tb"), 2},
        {"Eve", "eve@example.org", QString("a") + QChar(0x07), 2},
        {QString("Eve") + QChar(0x2028) + "X", "eve@example.org", "s", 0},
        {QString("Eve") + QChar(0x85), "eve@example.org", "s", 0},
        {"Eve", "eve@example.org", "s", -1},
    };
    const char* labels[] = {"Name", "Email", "Betreff"};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + '|' + c.address + '|' + c.subject).toStdString());
        server.requested.clear();
        frmTip::Form form("EF");
        form.show();
        fill(form, c.name, c.address, c.subject, "line 1\n\tline 2");
        const QStringList asked = messages([&] { send(form); });
        ASSERT_EQ(asked.size(), 1);
        if (c.field < 0) {
            EXPECT_EQ(server.requested.size(), 1);
            EXPECT_TRUE(lastMail()["kommentar"].contains("line 1**n**r\tline 2"));
            continue;
        }
        EXPECT_EQ(asked.front(),
                  "message:" + ComBas::rtfToPlain(ComBas::resText(3976, labels[c.field])));
        EXPECT_TRUE(asked.front().contains(QString("„") + labels[c.field] + "“"));
        EXPECT_TRUE(server.requested.isEmpty());
        EXPECT_EQ(storedAddress(), "old@x.org");
        EXPECT_TRUE(form.txtT(c.field)->hasFocus() || QApplication::focusWidget() == nullptr);
        EXPECT_TRUE(form.cmdOK()->isEnabled());
    }
}

// A comment too long for the relay is said with how long it may be, before anything is stored,
// sent or opened, and the text stays in the form; that length goes, one more character does not.
// A relay that refuses a shorter one (414) is said the same way, with a length that it takes.
TEST_F(TipForm, ATooLongFeedbackSaysHowLongItMayBe)
{
    const QRegularExpression said(u"höchstens (\\d+) Zeichen lang sein, er hat jetzt (\\d+) "_qs);
    const auto room = [&](const QStringList& asked) {
        EXPECT_EQ(asked.size(), 1);
        const QRegularExpressionMatch match = said.match(asked.value(0));
        EXPECT_TRUE(match.hasMatch()) << asked.value(0).toStdString();
        return match.captured(1).toLongLong();
    };
    frmTip::Form form("EF");
    const QString big(100 * 1024, u'x');
    fill(form, "Ann", "a@b.cde", "s", big);
    const qsizetype most = room(messages([&] { send(form); }));
    EXPECT_GT(most, 1000);
    EXPECT_LT(most, 8000);
    EXPECT_TRUE(server.requested.isEmpty());
    EXPECT_TRUE(desktop.opened.isEmpty()); // no home page, no box that it could not be opened
    EXPECT_EQ(form.rBM()->toPlainText(), big);
    EXPECT_EQ(storedAddress(), "old@x.org");
    EXPECT_TRUE(form.cmdOK()->isEnabled());

    form.rBM()->setPlainText(big.left(most + 1));
    EXPECT_EQ(room(messages([&] { send(form); })), most);
    EXPECT_TRUE(server.requested.isEmpty());
    form.rBM()->setPlainText(big.left(most));
    EXPECT_EQ(messages([&] { send(form); }), QStringList{"message:" + plain(3032)});
    EXPECT_EQ(server.requested.size(), 1);

    server.longestPath = 3000;
    server.requested.clear();
    desktop.opened.clear();
    form.rBM()->setPlainText(big.left(4000));
    const qsizetype taken = room(messages([&] { send(form); }));
    EXPECT_EQ(server.requested.size(), 1);
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_GT(taken, 500);
    EXPECT_LT(taken, 4000);
    form.rBM()->setPlainText(big.left(taken));
    EXPECT_EQ(messages([&] { send(form); }), QStringList{"message:" + plain(3032)});
    ASSERT_EQ(server.requested.size(), 2);
    EXPECT_LE(server.requested.last().size(), 3000);
}

// The page a web server sends with its 414 changes nothing: the form says how long the comment
// may be, nothing else opens, and the shorter comment goes.
TEST_F(TipForm, ARelayRefusingWithAPageIsSaidAsTooLong)
{
    const QRegularExpression said(u"höchstens (\\d+) Zeichen lang sein, er hat jetzt (\\d+) "_qs);
    server.longestPath = 3000;
    server.tooLongPage = "<!DOCTYPE html><html><head><title>414 URI Too Long</title></head>"
                         "<body><center><h1>414 URI Too Long</h1></center><hr>"
                         "<center>nginx</center></body></html>\r\n";
    frmTip::Form form("EF");
    fill(form, "Ann", "a@b.cde", "s", QString(4000, u'x'));
    const QStringList asked = messages([&] { send(form); });
    ASSERT_EQ(asked.size(), 1);
    const QRegularExpressionMatch match = said.match(asked.front());
    ASSERT_TRUE(match.hasMatch()) << asked.front().toStdString();
    EXPECT_TRUE(desktop.opened.isEmpty());
    const qsizetype taken = match.captured(1).toLongLong();
    EXPECT_GT(taken, 500);
    EXPECT_LT(taken, 4000);
    form.rBM()->setPlainText(QString(taken, u'x'));
    EXPECT_EQ(messages([&] { send(form); }), QStringList{"message:" + plain(3032)});
    ASSERT_EQ(server.requested.size(), 2);
    EXPECT_LE(server.requested.last().size(), 3000);
}

// A name, address or subject too long for the relay is blamed on its own field with the length it
// may have, which then goes; a direction mark is named by its code, never written into the
// sentence that it would turn round.
TEST_F(TipForm, AFieldTooLongOrADirectionMarkIsNamedAsItIs)
{
    const QString big(7990, u'n'); // too long even when the usage report gives way
    const char* labels[] = {"Name", "Email", "Betreff"};
    for (int field : {0, 1, 2}) {
        SCOPED_TRACE(field);
        server.requested.clear();
        frmTip::Form form("EF");
        form.show();
        fill(form, field == 0 ? big : "Ann", field == 1 ? big + "@b.cde" : "a@b.cde",
             field == 2 ? big : "s", "short");
        const QStringList asked = messages([&] { send(form); });
        ASSERT_EQ(asked.size(), 1);
        const QRegularExpression said(QStringLiteral("„%1“ darf höchstens (\\d+) Zeichen lang "
                                                     "sein, es hat jetzt %2 ")
                                          .arg(labels[field])
                                          .arg(form.txtT(field)->text().size()));
        const QRegularExpressionMatch match = said.match(asked.front());
        ASSERT_TRUE(match.hasMatch()) << asked.front().toStdString();
        EXPECT_FALSE(asked.front().contains("Kommentar"));
        EXPECT_TRUE(server.requested.isEmpty());
        EXPECT_TRUE(form.txtT(field)->hasFocus() || QApplication::focusWidget() == nullptr);
        const qsizetype most = match.captured(1).toLongLong();
        EXPECT_GT(most, 5000);
        if (field == 1)
            continue; // an address cut short is no address
        form.txtT(field)->setText(form.txtT(field)->text().left(most));
        form.rBM()->clear();
        EXPECT_EQ(messages([&] { send(form); }), QStringList{"message:" + plain(3032)});
        EXPECT_EQ(server.requested.size(), 1);
    }

    server.requested.clear();
    frmTip::Form form("EF");
    fill(form, "Ann", "a@b.cde", "s", QString("abc ") + QChar(0x202E) + "def" + QChar(0x2066));
    const QStringList asked = messages([&] { send(form); });
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.front().contains("U+202E U+2066")) << asked.front().toStdString();
    EXPECT_FALSE(asked.front().contains(QChar(0x202E)));
    EXPECT_FALSE(asked.front().contains(QChar(0x2066)));
    EXPECT_TRUE(server.requested.isEmpty());
}

// With many matrices in the sheet the usage report gives way before anything the user wrote:
// its work-space list is cut to what the relay carries, with a line that says how many entries
// were left out, and the short mail goes. A relay that refuses it (414) gets it again at half
// the length it refused.
TEST_F(TipForm, AReportOfManyMatricesGivesWayToTheUsersText)
{
    std::vector<MatrixField> matrices(300);
    for (size_t k = 0; k < matrices.size(); ++k) {
        matrices[k].name = "q" + QString::number(k + 1);
        matrices[k].columns.resize(2);
        for (FieldColumn& column : matrices[k].columns)
            column.values.resize(1);
    }
    facts.workspace = frmTip::workspaceEntries(matrices);
    server.anyQuery["/Else/sendMail.php"] = "Done";
    const QRegularExpression leftOut(u"\\((\\d+) of 300 entries left out"_qs);
    for (const qsizetype longest : {qsizetype(0), qsizetype(5000)}) {
        SCOPED_TRACE(longest);
        ComBas::resetRelayRequestLimitForTests();
        server.longestPath = longest;
        server.requested.clear();
        frmTip::Form form("EF");
        fill(form, "Ann", "a@b.cde", "s", "short");
        EXPECT_TRUE(messages([&] { send(form); }).isEmpty());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        ASSERT_EQ(server.requested.size(), longest ? 2 : 1);
        const qsizetype bound = longest ? server.requested.front().size() / 2 : 8000;
        const qsizetype sent = server.requested.last().size();
        EXPECT_LE(sent, bound);
        EXPECT_GT(sent, bound - 200); // as many entries as fit
        const QString comment = lastMail()["kommentar"];
        EXPECT_TRUE(comment.contains("User-Kommentar: **n**rshort**n**r")) << comment.toStdString();
        const QRegularExpressionMatch match = leftOut.match(comment);
        ASSERT_TRUE(match.hasMatch()) << comment.toStdString();
        EXPECT_GT(match.captured(1).toInt(), 0);
        EXPECT_EQ(comment.count("1x2"), 300 - match.captured(1).toInt());
        EXPECT_TRUE(comment.contains("SYSTEM-INFORMATION"));
    }
    // The report itself keeps every entry.
    EXPECT_EQ(frmTip::usageReport(facts).count("1x2"), 300);
}

// A paste into a one-line field beyond what it holds is cut to that and said, naming the field
// and its bound; typing beyond it is said the same way.
TEST_F(TipForm, APasteBeyondAFieldsBoundIsCutAndSaid)
{
    frmTip::Form form("EF");
    form.show();
    form.activateWindow();
    ASSERT_TRUE(waitUntil([&form] { return QApplication::activeWindow() == &form; }));
    const char* labels[] = {"Name", "Email", "Betreff"};
    QStringList asked;
    modal::ScopedHook hook([&asked](const modal::Question& q) {
        asked << q.text;
        return std::optional<int>(0);
    });
    EXPECT_EQ(form.fieldBound(), 8000);
    for (int field : {0, 1, 2}) {
        SCOPED_TRACE(field);
        QLineEdit* box = form.txtT(field);
        box->clear();
        box->setFocus();
        ASSERT_TRUE(waitUntil([box] { return QApplication::focusWidget() == box; }));
        for (const QString& typed : {QString(100000, u'n'), QStringLiteral("x")}) {
            asked.clear();
            if (typed.size() > 1) {
                QApplication::clipboard()->setText(typed);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
            } else {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
                QTest::keyClicks(QApplication::focusWidget(), typed);
            }
            ASSERT_TRUE(waitUntil([&asked] { return !asked.isEmpty(); }));
            EXPECT_EQ(box->text(), QString(8000, u'n'));
            EXPECT_EQ(asked.size(), 1);
            EXPECT_TRUE(asked.front().contains(QStringLiteral("„%1“ fasst höchstens 8000 Zeichen")
                                                   .arg(labels[field])))
                << asked.front().toStdString();
        }
    }
}

TEST_F(TipForm, ASendThatTheRelayConfirmsStoresTheAddressAndCloses)
{
    frmTip::Form form("EB");
    fill(form, " Ann & Bob", "  a@b.cde ", "", "  line 1\nline 2  ");
    EXPECT_EQ(messages([&] { send(form); }), QStringList{"message:" + plain(3032)});
    EXPECT_EQ(desktop.opened, QStringList{server.base()}); // the relay's own way out

    const std::map<QString, QString> mail = lastMail();
    const QString body = plain(3035) + " von: Zorvan Pro BETA(2.04.013)**n**rUser-Name: **n**r**n**r"
                         "User-Kommentar: **n**rline 1**n**rline 2**n**r**n**r"
                         + frmTip::usageReport(facts).replace("\r\n", "**n**r").replace("&", "+");
    const std::map<QString, QString> expected{
        {"nameto", "Zorvan Support"}, {"emailto", ComBas::supportMailAddress()},
        {"name", " Ann & Bob"},       {"email", "  a@b.cde "},
        {"betreff", "ZV-FdBk: "},     {"kommentar", body}};
    EXPECT_EQ(mail, expected);
    EXPECT_EQ(storedAddress(), "a@b.cde");

    server.files[server.requested.last()] = "Done";
    EXPECT_TRUE(messages([&] { send(form); }).isEmpty());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// The real form, driven by mouse and keys: Send returns at once. While the relay's answer trickles
// in, the form says that it sends, keeps Send off and takes typing, or the user cancels, which
// abandons the send. The answer then closes the form, or its failure is said in a message that
// the user closes, and the form stays open with all that was typed.
TEST_F(TipForm, TheRealFormTakesInputWhileTheRelayAnswers)
{
    enum class WhileSending { Type, Cancel };
    struct Case {
        QByteArray reply;
        WhileSending user;
        QStringList asked; // kinds of the questions
        bool homePage;
    };
    const Case cases[] = {
        {"Done", WhileSending::Type, {"tip"}, false},
        {"Error", WhileSending::Type, {"tip", "message"}, true},
        {"Done", WhileSending::Cancel, {"tip"}, false},
    };
    const auto click = [](QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString() + (c.user == WhileSending::Type ? " type" : " cancel"));
        desktop.opened.clear();
        server.closed = 0;
        // The mail as the form sends it: the name typed, the prefilled address and subject, and
        // the comment typed.
        const QString caption = plain(3036);
        const QString body = caption + " von: Zorvan Pro BETA(2.04.013)\r\nUser-Name: \r\n\r\n"
                             "User-Kommentar: \r\nHi\r\n\r\n" + frmTip::usageReport(facts);
        const QString path = onTheWire(ComBas::mailRelayQuery(
            {.caption = caption, .senderName = "Ann", .senderAddress = "old@x.org",
             .subject = "ZV-FdBk: " + plain(3038), .comment = body,
             .recipientAddress = ComBas::feedbackMailAddress(), .recipientName = "Zorvan Support"}));
        QPointer<frmTip::Form> form;
        bool checkedWhileSending = false;
        QString messageText;
        server.trickles.clear();
        server.trickles[path] = {c.reply, c.reply.size(), [&](int sent) {
                                     if (sent != 1 || !form)
                                         return;
                                     checkedWhileSending = true;
                                     EXPECT_TRUE(form->sending());
                                     EXPECT_FALSE(form->cmdOK()->isEnabled());
                                     EXPECT_EQ(form->lblReport()->text(), plain(3339));
                                     if (c.user == WhileSending::Cancel)
                                         return click(form->cmdNext());
                                     click(form->rBM());
                                     QTest::keyClicks(QApplication::focusWidget(), " more");
                                     EXPECT_EQ(form->rBM()->toPlainText(), "Hi more");
                                 }};
        QStringList asked;
        modal::ScopedHook hook([&asked](const modal::Question& q) -> std::optional<int> {
            asked << q.kind;
            return std::nullopt; // the real windows show
        });
        const auto formUp = [] {
            const frmTip::Form* shown = ModalScript::front<frmTip::Form>();
            return shown && shown->isVisible();
        };
        std::vector<ModalScript::Step> steps{
            {formUp,
             [&] {
                 form = ModalScript::front<frmTip::Form>();
                 click(form->txtT(0));
                 QTest::keyClicks(QApplication::focusWidget(), "Ann");
                 click(form->rBM());
                 QTest::keyClicks(QApplication::focusWidget(), "Hi");
                 click(form->cmdOK());
                 EXPECT_TRUE(form->sending()); // the answer comes later
             }}};
        if (c.reply != "Done")
            steps.push_back({[] { return ModalScript::front<frmAbf>() != nullptr; },
                             [&] {
                                 frmAbf* message = ModalScript::front<frmAbf>();
                                 messageText = message->messageBox()->toPlainText();
                                 click(message->button(0));
                             }});
        if (c.reply != "Done")
            steps.push_back({[&form] {
                                 return form && ModalScript::front<frmTip::Form>() == form
                                        && !form->sending();
                             },
                             [&] {
                                 EXPECT_TRUE(form->cmdOK()->isEnabled());
                                 EXPECT_EQ(form->rBM()->toPlainText(), "Hi more");
                                 EXPECT_EQ(form->txtT(0)->text(), "Ann");
                                 EXPECT_EQ(form->lblReport()->text(),
                                           frmTip::Form("EF").lblReport()->text());
                                 click(form->cmdNext());
                             }});
        ModalScript script(std::move(steps));
        frmTip::Form::showModal(QStringLiteral("EF"));
        EXPECT_TRUE(script.finished());
        EXPECT_TRUE(form.isNull()); // closed and gone
        EXPECT_TRUE(checkedWhileSending);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(messageText.trimmed(), c.reply == "Done" ? QString() : plain(3032));
        EXPECT_EQ(desktop.opened, c.homePage ? QStringList{server.base()} : QStringList{});
        EXPECT_EQ(server.requested.count(path), 1);
        // An abandoned send leaves nothing behind that could still answer.
        EXPECT_TRUE(waitUntil([this] { return server.closed >= 1; }));
        EXPECT_EQ(asked, c.asked);
        server.requested.clear();
    }
}

TEST_F(TipForm, EscapeCancelsAMailAndClosesAReport)
{
    const auto key = [](QWidget* target, int code) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    };
    frmTip::Form mail("EF");
    fill(mail, "Ann", "a@b.cde", "s", "c");
    mail.show();
    const QStringList asked = messages([&] {
        key(mail.txtT(1), Qt::Key_Return); // no default button: Enter sends nothing
        EXPECT_TRUE(mail.isVisible());
        key(mail.rBM(), Qt::Key_Escape);
    });
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(mail.isVisible());
    EXPECT_EQ(mail.result(), QDialog::Rejected);
    EXPECT_TRUE(server.requested.isEmpty());
    EXPECT_EQ(storedAddress(), "old@x.org");

    for (int code : {Qt::Key_Escape, Qt::Key_Return}) {
        frmTip::Form report("SYS");
        report.show();
        key(report.rBM(), code);
        EXPECT_FALSE(report.isVisible()) << code;
    }
}

TEST_F(TipForm, TheRecipientCanBeCopiedOrMailedAndTheReportViewed)
{
    frmTip::Form form("EB");
    form.command1_Click();
    EXPECT_EQ(QApplication::clipboard()->text(), ComBas::supportMailAddress());
    form.label3_Click();
    EXPECT_EQ(desktop.opened, QStringList{"mailto:" + ComBas::supportMailAddress()});

    std::vector<modal::Question> asked;
    {
        modal::ScopedHook hook([&asked](const modal::Question& q) {
            asked.push_back(q);
            return std::optional<int>(0);
        });
        emit form.lblReport()->linkActivated(QStringLiteral("report"));
    }
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].kind, "tip");
    EXPECT_EQ(asked[0].title, plain(1198));
    EXPECT_EQ(asked[0].text, frmTip::usageReport(facts).replace("\r\n", "\n"));
}

// Services that are off, as installed: the mail form says so when it opens, before anything is
// written, and offers no Send that could only fail.
TEST_F(TipForm, WithoutARelayTheMailFormSaysSoBeforeTheUserWrites)
{
    setServiceAddress(folder, QStringLiteral("relay"), QString());
    QStringList asked;
    bool sendEnabled = true;
    modal::ScopedHook hook([&asked](const modal::Question& q) -> std::optional<int> {
        asked << q.kind + ':' + q.text;
        if (q.kind == u"tip")
            return std::nullopt; // the form itself is shown
        return 0;
    });
    QTimer user; // looks until the form is up, then reads it and presses Escape
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* form = qobject_cast<frmTip::Form*>(QApplication::activeModalWidget());
        if (!form || !form->isVisible())
            return;
        user.stop();
        sendEnabled = form->cmdOK()->isEnabled();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(form->rBM(), &escape);
    });
    user.start(0);
    frmTip::Form::showModal(QStringLiteral("EF"));
    const QString notSetUp = ComBas::rtfToPlain(ComBas::resText(3438, plain(3440)));
    EXPECT_EQ(asked, (QStringList{"message:" + notSetUp, "tip:"}));
    EXPECT_FALSE(sendEnabled);
    EXPECT_TRUE(server.requested.isEmpty());
    EXPECT_TRUE(desktop.opened.isEmpty());
}

} // namespace

namespace {

// The report link of the mail modes is laid out in one piece, in both languages and on a
// desktop with a larger font: the label's own text at the label's width and font.
TEST_F(TipForm, TheReportLinkDoesNotBreakInside)
{
    const QFont systemFont = QApplication::font();
    QFont large = systemFont;
    large.setPointSizeF(systemFont.pointSizeF() * 1.3);
    for (const auto& [offset, font] : {std::pair{0, systemFont}, std::pair{0, large},
                                       std::pair{3000, systemFont}, std::pair{3000, large}}) {
        QApplication::setFont(font);
        ComBas::langOffset = offset;
        frmTip::Form form("EF");
        form.show();
        const QLabel* label = form.lblReport();
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        doc.setHtml(label->text());
        doc.setTextWidth(label->contentsRect().width());
        const QString plainText = doc.toPlainText();
        const QString link = plain(3446); // the plain text shows a fixed space as a space
        const qsizetype start = plainText.indexOf(link);
        ASSERT_GE(start, 0) << plainText.toStdString();
        const QTextBlock block = doc.findBlock(int(start));
        const QTextLayout* layout = block.layout();
        const int first = layout->lineForTextPosition(int(start - block.position())).lineNumber();
        const int last =
            layout->lineForTextPosition(int(start + link.size() - 1 - block.position())).lineNumber();
        EXPECT_EQ(first, last) << offset << ' ' << font.pointSizeF();
    }
    QApplication::setFont(systemFont);
    ComBas::langOffset = 0;
}

} // namespace
