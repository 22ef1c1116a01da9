/*
 * Builds and runs the info window, a modal dialog that either shows a read-only report or sends a
 * mail through the relay. The constructor creates the controls and fills them by mode; then
 * showModal lets an answer given in advance or the user drive the form. In the mail modes
 * cmdOK_Click checks the input, fits the usage report to the relay's size bound and calls send.
 * The answer reaches sendDone, which closes the window, sends a shorter mail or shows a message.
 * The usage facts come from one shared source, set through setUsageSource.
 */
#include "internet/frmtip.h"

#include "internet/feedback.h"
#include "internet/http.h"
#include "internet/mailrelay.h"
#include "math/unitconversion.h"
#include "platform/core/ansi.h"
#include "platform/core/keystate.h"
#include "services/blanks.h"
#include "resources/texttable.h"
#include "services/paths.h"
#include "services/rtfescape.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/fading.h"
#include "services/ui/modalshow.h"
#include "services/ui/msgdialog.h"
#include "services/ui/rtfplain.h"
#include "services/ui/twips.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <functional>

namespace frmTip {
namespace {

// Window and control places in twips.
constexpr int kClientWidth = 6720, kClientHeight = 5265;
constexpr int kPanelLeft = 105, kPanelTop = 120, kPanelWidth = 5280, kPanelHeight = 2280;
constexpr int kFieldTops[] = {735, 1140, 1545};
constexpr int kLabelTops[] = {780, 1185, 1590, 1995};
constexpr int kFieldLeft = 825, kFieldRight = 825 + 3930;
constexpr int kReportNoteHeight = 450, kReportNoteTop = kClientHeight - 105 - kReportNoteHeight;

constexpr int kTextLabels = 3002, kTextCopy = 1420, kTextOk = 1301, kTextPost = 1339,
              kTextCancel = 1300, kTextBugHeading = 3033, kTextFeedbackHeading = 3034,
              kTextBugCaption = 3035, kTextFeedbackCaption = 3036, kTextYourAddress = 3037,
              kTextSubject = 3038, kTextSystemInfo = 1198, kTextUnits = 1197, kTextNoName = 3030,
              kTextBadAddress = 3031, kTextNotSent = 3032, kTextReportAttached = 3445,
              kTextViewReport = 3446, kTextSending = 3339, kTextUncarried = 3868,
              kTextNotOneLine = 3976, kTextTooLong = 3977, kTextFieldTooLong = 3979,
              kTextReportLeftOut = 3217, kTextFieldBound = 3216;
constexpr int kMailEntry = 66;
constexpr int kMessageStyle = 153;

const QString crlf = QStringLiteral("\r\n");
const QString subjectPrefix = QStringLiteral("ZV-FdBk: ");
// The contact person the relay names as the recipient.
const QString contactName = QStringLiteral("Zorvan Support");

// A static inside a function, so it exists on first use whatever the order in which other globals
// are set up. While no source is set, callers fall back to default UsageFacts.
UsageSource& usageSource()
{
    static UsageSource source;
    return source;
}

QString text(int id)
{
    return ComBas::rtfToPlain(ComBas::resText(id));
}

QFont makeFont(const QString& family, double points, bool bold, bool italic, QFont::StyleHint hint)
{
    QFont f(family);
    f.setStyleHint(hint);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// The address check: an "@" and a "." anywhere, and at least seven characters.
bool plausibleAddress(const QString& address)
{
    return address.contains(u'@') && address.contains(u'.') && address.size() >= 7;
}

} // namespace

void setUsageSource(UsageSource source)
{
    usageSource() = std::move(source);
}

QString usageReport()
{
    return frmTip::usageReport(usageSource() ? usageSource()() : UsageFacts{});
}

void Form::showModal(const QString& mode, QWidget* parent)
{
    Form form(mode, parent ? parent : ComBas::appWindows().mainWindow.data());
    const QStringList buttons = form.isMailMode()
                                    ? QStringList{form.cmdOK_->text(), form.cmdNext_->text()}
                                    : QStringList{form.cmdOK_->text()};
    // Without a relay the mail cannot go: said before the user starts writing.
    if (form.isMailMode() && !form.relaySetUp_)
        internet::tellNotSetUp(internet::Service::Relay, form.windowTitle());
    const modal::Question question{QStringLiteral("tip"), form.windowTitle(),
                                   form.rBM_->toPlainText(), buttons, form.isMailMode() ? 1 : 0};
    // An answer found here takes the place of the dialog: 0 stands for the OK button, another
    // number for the second button.
    if (const std::optional<int> given = modal::answer(question)) {
        if (*given == 0) {
            form.cmdOK_Click();
            // No dialog loop runs on this path, so events are pumped here until the send is over;
            // the form is a local object and would otherwise be destroyed with its send under way.
            // When a check refuses the input no send starts, and the loop ends at once.
            while (form.sending())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        } else
            form.cmdNext_Click();
        return;
    }
    ComBas::execDialog(form);
}

Form::Form(const QString& mode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      mode_(mode)
{
    setObjectName(QStringLiteral("frmTip"));
    // The controls must exist before load fills them and shifts the fields by the widths of their
    // labels.
    createControls();
    load();
}

Form::~Form() = default;

void Form::place(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(ComBas::toPixels(left, this), ComBas::toPixels(top, this),
                         ComBas::toPixels(width, this), ComBas::toPixels(height, this));
}

void Form::createControls()
{
    // A field holds no more than the longest request to the relay.
    fieldBound_ = ComBas::relayRequestMost;
    setFixedSize(ComBas::toPixels(kClientWidth, this), ComBas::toPixels(kClientHeight, this));

    picEmail_ = new QWidget(this);
    picEmail_->setObjectName(QStringLiteral("PicEmail"));
    place(picEmail_, kPanelLeft, kPanelTop, kPanelWidth, kPanelHeight);

    label2_ = new QLabel(picEmail_);
    label2_->setFont(makeFont(QStringLiteral("Times New Roman"), 14.25, true, true, QFont::Serif));
    label2_->setStyleSheet(QStringLiteral("color: rgb(17, 138, 159)"));
    label2_->move(ComBas::toPixels(225, this), ComBas::toPixels(15, this));

    label3_ = new QLabel(picEmail_);
    label3_->setFont(makeFont(QStringLiteral("Arial"), 9, true, true, QFont::SansSerif));
    label3_->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255)"));
    label3_->setMouseTracking(true);
    // A QLabel with plain text sends no click signal, so eventFilter turns a release of the left
    // button on it into label3_Click.
    label3_->installEventFilter(this);
    place(label3_, 900, 405, 2970, 270);

    command1_ = new QPushButton(picEmail_);
    place(command1_, 3915, 360, 825, 315);
    connect(command1_, &QPushButton::clicked, this, &Form::command1_Click);

    for (int i = 0; i < 4; ++i) {
        label1_[i] = new QLabel(picEmail_);
        label1_[i]->move(ComBas::toPixels(210, this), ComBas::toPixels(kLabelTops[i], this));
    }
    for (int i = 0; i < 3; ++i) {
        txtT_[i] = new QLineEdit(picEmail_);
        txtT_[i]->installEventFilter(this);
        // One more than the field holds, so that an edit beyond its bound shows and is said.
        txtT_[i]->setMaxLength(int(fieldBound_) + 1);
        // textEdited reports the user's edits only, so the setText calls in setUpMail and
        // keepBound do not come back through here.
        connect(txtT_[i], &QLineEdit::textEdited, this, [this, i] { keepBound(i); });
        place(txtT_[i], kFieldLeft, kFieldTops[i], kFieldRight - kFieldLeft, 315);
    }

    rBM_ = new QPlainTextEdit(this);
    rBM_->setObjectName(QStringLiteral("rBM"));
    rBM_->setFont(makeFont(QStringLiteral("Courier New"), 9, false, false, QFont::Monospace));
    rBM_->setLineWrapMode(QPlainTextEdit::NoWrap);
    rBM_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rBM_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rBM_->setReadOnly(true);
    rBM_->hide();
    place(rBM_, 105, 120, 5205, 5025);

    cmdOK_ = new QPushButton(this);
    place(cmdOK_, 5385, 150, 1215, 735);
    connect(cmdOK_, &QPushButton::clicked, this, &Form::cmdOK_Click);
    cmdNext_ = new QPushButton(this);
    place(cmdNext_, 5385, 960, 1215, 735);
    connect(cmdNext_, &QPushButton::clicked, this, &Form::cmdNext_Click);

    // The mail modes tell that the usage report goes with the mail, with a link that shows it.
    lblReport_ = new QLabel(this);
    lblReport_->setWordWrap(true);
    lblReport_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblReport_->setTextFormat(Qt::RichText);
    place(lblReport_, 105, kReportNoteTop, kClientWidth - 210, kReportNoteHeight);
    connect(lblReport_, &QLabel::linkActivated, this, &Form::lblReport_LinkClick);
    lblReport_->hide();
}

void Form::load()
{
    // Qt keeps override cursors on a stack: a return added before the matching restore below would
    // leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    picEmail_->hide();
    int labelsRight = 0;
    for (int i = 0; i < 4; ++i) {
        label1_[i]->setText(text(kTextLabels + i));
        label1_[i]->adjustSize();
        // Only the first three labels stand beside fields; the fourth, at 1995 twips, has none and
        // does not count.
        if (i < 3)
            labelsRight = std::max(labelsRight, label1_[i]->geometry().right());
    }
    // The boxes keep their right edge; they start further right when a label needs the room.
    const int fieldLeft = std::max(ComBas::toPixels(kFieldLeft, this), labelsRight + 5);
    // If 825 twips are 55 pixels and the widest label ends at pixel 60, the fields start at 65 and
    // become ten pixels narrower, while their right edge stays put.
    for (int i = 0; i < 3; ++i)
        txtT_[i]->setGeometry(fieldLeft, txtT_[i]->y(),
                              ComBas::toPixels(kFieldRight, this) - fieldLeft, txtT_[i]->height());
    command1_->setText(text(kTextCopy));
    cmdOK_->setText(text(kTextOk));
    cmdOK_->setDefault(true);

    if (mode_.compare(u"SYS", Qt::CaseInsensitive) == 0) {
        showReport(usageReport(), kTextSystemInfo);
    } else if (mode_.compare(u"units", Qt::CaseInsensitive) == 0) {
        showReport(modMathConversion::unitListText(modMathConversion::buildUnitTable()),
                   kTextUnits);
    } else if (mode_.compare(u"EB", Qt::CaseInsensitive) == 0) {
        setUpMail(true);
    } else if (mode_.compare(u"EF", Qt::CaseInsensitive) == 0) {
        setUpMail(false);
    }
    QApplication::restoreOverrideCursor();

    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Form::showReport(const QString& report, int caption)
{
    cmdNext_->hide();
    rBM_->setPlainText(QString(report).replace(crlf, QStringLiteral("\n")));
    rBM_->show();
    setWindowTitle(text(caption));
}

void Form::setUpMail(bool bugReport)
{
    mail_ = true;
    label3_->setCursor(Qt::PointingHandCursor);
    label2_->setText(text(bugReport ? kTextBugHeading : kTextFeedbackHeading));
    label2_->adjustSize();
    setWindowTitle(text(bugReport ? kTextBugCaption : kTextFeedbackCaption));
    recipientAddress_ =
        bugReport ? ComBas::supportMailAddress() : ComBas::feedbackMailAddress();
    label3_->setText(recipientAddress_);

    rBM_->show();
    picEmail_->show();
    txtT_[0]->clear();
    // Field 0 of the setting holds the address from the last mail that passed the checks, written
    // by cmdOK_Click; without one a text from the table stands in the field.
    const QString stored =
        ComBas::trimBlanks(ComBas::recField(0, ComBas::readSetting(kMailEntry)));
    txtT_[1]->setText(stored.isEmpty() ? text(kTextYourAddress) : stored);
    txtT_[2]->setText(text(kTextSubject));

    // The comment box fills the window under the panel down to the note on the report.
    const int top = kPanelTop + kPanelHeight;
    // In twips: the panel ends at 120 + 2280 = 2400 and the note starts at 5265 - 105 - 450 =
    // 4710, so the box is 4710 - 60 - 2400 = 2250 high.
    place(rBM_, 105, top, 5205, kReportNoteTop - 60 - top);

    cmdNext_->setText(text(kTextCancel));
    cmdOK_->setText(text(kTextPost));
    // Without a relay the send button stays off. cmdOK_Click tests relaySetUp_ again, because
    // showModal can call it without the button.
    relaySetUp_ = !internet::serviceBase(internet::Service::Relay).isEmpty();
    cmdOK_->setEnabled(relaySetUp_);
    rBM_->setReadOnly(false);
    // Enter makes new lines in the comment; Escape and the close box cancel.
    for (QPushButton* button : {cmdOK_, cmdNext_, command1_}) {
        // load has already made OK the default button, and push buttons in a dialog are
        // autoDefault of themselves; with either left on, Enter in a one-line field would press a
        // button.
        button->setDefault(false);
        button->setAutoDefault(false);
    }
    lblReport_->setText(reportNote());
    lblReport_->show();
}

// The link breaks as a whole onto the next line, never inside.
QString Form::reportNote() const
{
    // The texts are escaped before the link is put round them. The blanks are made non-breaking
    // only after the escaping, which would otherwise turn the inserted code into visible text.
    return text(kTextReportAttached).toHtmlEscaped() + QStringLiteral(" <a href=\"report\">")
           + text(kTextViewReport).toHtmlEscaped().replace(u' ', QStringLiteral("&nbsp;"))
           + QStringLiteral("</a>");
}

// The characters of text that the relay cannot carry (it takes Windows-1252), each once.
static QString uncarried(const QString& text)
{
    QString found;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is tested and collected as one character of two units; a lone surrogate
        // is taken as one unit.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView character = QStringView(text).sliced(i, length);
        bool lossless = true;
        ansi::toCp1252(character, &lossless);
        if (!lossless && !found.contains(character))
            found += character;
        i += length;
    }
    return found;
}

// Characters as the message names them: one that would not show as itself (a direction mark
// would turn the rest of the sentence round) by its code.
static QString shown(const QString& characters)
{
    QString names;
    bool codeBefore = false;
    for (qsizetype i = 0; i < characters.size();) {
        const char32_t code = QStringView(characters).sliced(i).toUcs4().value(0);
        const qsizetype length = QChar::requiresSurrogates(code) ? 2 : 1;
        const QChar::Category kind = QChar::category(code);
        const bool plain = QChar::isPrint(code) && kind != QChar::Other_Format
                           && kind != QChar::Other_PrivateUse && kind != QChar::Other_NotAssigned
                           && kind != QChar::Other_Surrogate && !QChar::isMark(code)
                           && !QChar::isSpace(code);
        // Blanks go only round codes: α and β next to each other give αβ, but with the direction
        // mark U+202E between them the result is α U+202E β.
        if (!names.isEmpty() && (codeBefore || !plain))
            names += u' ';
        names += plain ? characters.sliced(i, length)
                       : QStringLiteral("U+%1")
                             .arg(QString::number(quint32(code), 16).toUpper(), 4, QLatin1Char('0'));
        codeBefore = !plain;
        i += length;
    }
    return names;
}

// The report argument is noReport, wholeReport or a number of work-space entries. noReport puts a
// notice in the report's place; wholeReport is passed on as -1. The body counts towards the
// relay's bound, so reportRoom has it built anew for each length it tries.
QString Form::mailBody(const QString& typed, const UsageFacts& facts, qsizetype report) const
{
    QString comment = typed;
    // The box gives single line feeds; as CR LF each line end takes two characters, so the mail is
    // longer than the text in the box.
    comment.replace(u'\n', crlf);
    return windowTitle() + QStringLiteral(" von: ") + facts.title + u'(' + facts.version + u')' +
           crlf + QStringLiteral("User-Name: ") + crlf + crlf + QStringLiteral("User-Kommentar: ") +
           crlf + ComBas::trimBlanks(comment) + crlf + crlf +
           (report == noReport ? texttable::text(kTextReportLeftOut + 3000) + crlf + crlf
                               : frmTip::usageReport(facts, report == wholeReport ? -1 : report));
}

Form::Typed Form::typed() const
{
    // A copy, so that the mail and a retry after the relay's answer use the texts as they were
    // when the button was pressed, even if the user types on meanwhile.
    return {txtT_[0]->text(), txtT_[1]->text(), txtT_[2]->text(), rBM_->toPlainText()};
}

ComBas::FeedbackMail Form::mail(const Typed& typed, const UsageFacts& facts, qsizetype report) const
{
    // The size checks and send both build their mail here, so the length measured is that of the
    // mail sent.
    return {.caption = windowTitle(),
            .senderName = typed.name,
            .senderAddress = typed.address,
            .subject = subjectPrefix + typed.subject,
            .comment = mailBody(typed.comment, facts, report),
            .recipientAddress = recipientAddress_,
            .recipientName = contactName};
}

bool Form::fits(const ComBas::FeedbackMail& mail)
{
    // The whole query counts, not just the text typed. The limit is asked for on each call,
    // because a refusal by the relay lowers it while the window is open.
    return ComBas::mailRelayQuery(mail).size() <= ComBas::relayRequestLimit();
}

std::optional<qsizetype> Form::reportRoom(const Typed& typed, const UsageFacts& facts) const
{
    const auto fitsWith = [&](qsizetype report) { return fits(mail(typed, facts, report)); };
    // The whole report is tried first, then none. When not even that fits, what the user typed is
    // too long, and the empty result leads the caller to tellTooLong.
    if (fitsWith(wholeReport))
        return wholeReport;
    if (!fitsWith(noReport))
        return std::nullopt;
    // The most entries of the work-space list that fit; noReport when not even the rest does.
    qsizetype low = noReport, high = facts.workspace.size() - 1;
    while (low < high) { // low fits, and nothing beyond high does
        // Rounded up, so that each step shrinks the range: at low 3 and high 4 the middle is 4,
        // and a fit sets low to 4, a miss high to 3. Rounded down, it would be 3, and a fit would
        // repeat the same step for ever.
        const qsizetype middle = high - (high - low) / 2;
        if (fitsWith(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// The most characters of text that leave the mail within the relay's bound (0 when none do).
static qsizetype room(const QString& text, const std::function<bool(const QString&)>& fits)
{
    qsizetype low = 0, high = text.size();
    if (!fits(text.left(low)))
        return 0;
    // Take ten characters of which six fit: the middles 5, 8, 6 and 7 set low 5, high 7, low 6 and
    // high 6, so 6 is returned. The search relies on a shorter text not needing a longer request.
    while (low < high) { // fits(low), and nothing beyond high fits
        const qsizetype middle = high - (high - low) / 2;
        if (fits(text.left(middle)))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// Called when the mail does not fit even without the usage report: what the user wrote is
// too long, and the box names a field whose shortening lets it go.
void Form::tellTooLong(const Typed& typed, const UsageFacts& facts)
{
    const auto fitsTyped = [&](const Typed& t) { return fits(mail(t, facts, noReport)); };
    Typed bare = typed;
    bare.comment.clear();
    // The comment is looked at first: if the mail goes without it, the message gives the length it
    // may have beside the present fields and the length it has now.
    if (fitsTyped(bare)) {
        const qsizetype most = room(typed.comment, [&](const QString& comment) {
            Typed t = typed;
            t.comment = comment;
            return fitsTyped(t);
        });
        ComBas::showMsg(ComBas::resText(kTextTooLong,
                                        QStringList{QString::number(most),
                                                    QString::number(typed.comment.size())}),
                        QStringLiteral("OO"), {}, {}, windowTitle(), 0, QStringLiteral("0"),
                        kMessageStyle);
        rBM_->setFocus();
        return;
    }
    // A one-line field is too long: of those whose shortening is enough, the longest; when no
    // one alone is, the longest, with the room it has beside short others.
    const auto slot = [](Typed& t, int field) -> QString& {
        return field == 0 ? t.name : field == 1 ? t.address : t.subject;
    };
    const QString values[] = {bare.name, bare.address, bare.subject};
    int field = -1;
    bool alone = false;
    // A field whose removal is enough beats one whose removal is not; within the same kind the
    // longer wins, and the earlier when lengths are equal. Take 40, 3000 and 5000 characters,
    // where clearing either long field is enough: the name is taken at first, the address replaces
    // it at k = 1, and the longer subject replaces that at k = 2.
    for (int k = 0; k < 3; ++k) {
        Typed t = bare;
        slot(t, k).clear();
        const bool enough = fitsTyped(t);
        const bool longer = field < 0 || values[k].size() > values[field].size();
        if ((enough && !alone) || (enough == alone && longer)) {
            field = k;
            alone = enough;
        }
    }
    Typed others = bare;
    if (!alone)
        for (int k = 0; k < 3; ++k)
            if (k != field)
                slot(others, k).clear();
    slot(others, field).clear();
    if (!fitsTyped(others)) { // the relay takes no mail this short: no field is to blame
        message(kTextNotSent);
        return;
    }
    // The mail has just been seen to fit with this field empty, so the search starts from a length
    // that fits. The message sets the result beside the field's present length.
    const qsizetype most = room(values[field], [&](const QString& value) {
        Typed t = others;
        slot(t, field) = value;
        return fitsTyped(t);
    });
    ComBas::showMsg(ComBas::resText(kTextFieldTooLong,
                                    QStringList{ComBas::rtfEscape(fieldLabel(field)),
                                                QString::number(most),
                                                QString::number(values[field].size())}),
                    QStringLiteral("OO"), {}, {}, windowTitle(), 0, QStringLiteral("0"),
                    kMessageStyle);
    txtT_[field]->setFocus();
}

void Form::keepBound(int field)
{
    QLineEdit* box = txtT_[field];
    if (box->text().size() <= fieldBound_)
        return;
    // The caret is read before setText, which moves it to the end, and is capped at the shortened
    // length.
    const int caret = std::min<qsizetype>(box->cursorPosition(), fieldBound_);
    box->setText(box->text().left(fieldBound_));
    box->setCursorPosition(caret);
    // Said once the edit that went beyond has ended.
    QMetaObject::invokeMethod(
        this,
        [this, field] {
            ComBas::showMsg(ComBas::resText(kTextFieldBound,
                                            QStringList{ComBas::rtfEscape(fieldLabel(field)),
                                                        QString::number(fieldBound_)}),
                            QStringLiteral("OO"), {}, {}, windowTitle(), 0, QStringLiteral("0"),
                            kMessageStyle);
        },
        Qt::QueuedConnection);
}

QString Form::fieldLabel(int field)
{
    QString label = text(kTextLabels + field).trimmed();
    if (label.endsWith(u':'))
        label.chop(1);
    return label;
}

int Form::firstMultiLine() const
{
    for (int field = 0; field < 3; ++field)
        if (!ComBas::oneLineValue(txtT_[field]->text()))
            return field;
    return -1;
}

std::pair<QWidget*, QString> Form::firstUncarried() const
{
    const std::pair<QWidget*, QString> fields[] = {{txtT_[0], txtT_[0]->text()},
                                                   {txtT_[1], txtT_[1]->text()},
                                                   {txtT_[2], txtT_[2]->text()},
                                                   {rBM_, rBM_->toPlainText()}};
    // The fields are tried from top to bottom and the comment last. The first one at fault is
    // returned with all its characters that cannot be carried; a null widget means that there are
    // none.
    for (const auto& [field, text] : fields)
        if (const QString characters = uncarried(text); !characters.isEmpty())
            return {field, characters};
    return {nullptr, {}};
}

void Form::message(int id)
{
    ComBas::showMsg(ComBas::resText(id), QStringLiteral("OO"), {}, {}, windowTitle(), 0,
                    QStringLiteral("0"), kMessageStyle);
}

void Form::cmdOK_Click()
{
    if (!mail_) {
        accept();
        return;
    }
    if (!relaySetUp_ || sending())
        return;
    // Off during the whole check, so that no second press gets in while a message is up. Each
    // refusal runs on to the last line, which turns the button on again; a started send returns
    // before that and leaves it to sendDone.
    cmdOK_->setEnabled(false);
    const UsageFacts facts = usageSource() ? usageSource()() : UsageFacts{};
    const Typed typed = this->typed();
    // Worked out ahead of the checks but looked at after them: excess length is told only when the
    // fields are otherwise in order.
    const std::optional<qsizetype> report = reportRoom(typed, facts);
    if (ComBas::trimBlanks(typed.name).isEmpty()) {
        message(kTextNoName);
        txtT_[0]->setFocus();
    } else if (!plausibleAddress(typed.address)) {
        message(kTextBadAddress);
        txtT_[1]->setFocus();
    } else if (const int field = firstMultiLine(); field >= 0) {
        // The relay writes these fields into the head of a mail, one line each.
        ComBas::showMsg(ComBas::resText(kTextNotOneLine, ComBas::rtfEscape(fieldLabel(field))),
                        QStringLiteral("OO"), {}, {}, windowTitle(), 0, QStringLiteral("0"),
                        kMessageStyle);
        txtT_[field]->setFocus();
    } else if (const auto [field, characters] = firstUncarried(); field) {
        // Sent, they would arrive as "?": the user chooses what to write instead.
        ComBas::showMsg(ComBas::resText(kTextUncarried, ComBas::rtfEscape(shown(characters))),
                        QStringLiteral("OO"), {}, {}, windowTitle(), 0, QStringLiteral("0"),
                        kMessageStyle);
        field->setFocus();
    } else if (!report) {
        tellTooLong(typed, facts);
    } else {
        // The address is kept as soon as the mail passes the checks, whether or not the relay then
        // takes it; setUpMail fills it in next time.
        ComBas::writeSetting(kMailEntry,
                             ComBas::recField(0, ComBas::readSetting(kMailEntry), false, true,
                                              ComBas::trimBlanks(typed.address)));
        send(typed, facts, *report);
        return;
    }
    cmdOK_->setEnabled(true);
}

void Form::send(const Typed& typed, const UsageFacts& facts, qsizetype report)
{
    // The send button stays off and the note says so until the relay's answer comes.
    lblReport_->setText(text(kTextSending).toHtmlEscaped());
    // Stands for this one send. done deletes it when the window closes, and sendDone takes its
    // absence to mean just that.
    send_ = new QObject(this);
    ComBas::sendFeedbackMail(mail(typed, facts, report), send_,
                             [this, typed, facts](ComBas::RelayAnswer answer) {
                                 sendDone(answer, typed, facts);
                             });
}

void Form::sendDone(ComBas::RelayAnswer answer, const Typed& typed, const UsageFacts& facts)
{
    if (!send_) // closed while the relay's own message was up
        return;
    // Deleted later because this runs inside the callback the object was handed over with. The
    // pointer is cleared at once, since accept leads to done, which deletes send_, and since a
    // retry puts a new object there.
    send_->deleteLater();
    send_ = nullptr;
    lblReport_->setText(reportNote());
    if (answer == ComBas::RelayAnswer::Sent) {
        accept();
        return;
    }
    if (answer == ComBas::RelayAnswer::TooLong) {
        // The relay took nothing, and its bound is now at most half of what it refused: the
        // same mail goes again with as much of the report as that leaves room for.
        if (const std::optional<qsizetype> report = reportRoom(typed, facts)) {
            send(typed, facts, *report);
            return;
        }
        tellTooLong(typed, facts);
    } else {
        message(kTextNotSent);
    }
    // A retry has already returned above, so the button comes back only when no send is under way.
    cmdOK_->setEnabled(true);
}

void Form::cmdNext_Click()
{
    reject();
}

void Form::command1_Click()
{
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(recipientAddress_);
}

void Form::label3_Click()
{
    ComBas::openDocument(QStringLiteral("mailto:") + recipientAddress_);
}

void Form::lblReport_LinkClick()
{
    showModal(QStringLiteral("SYS"), this);
}

bool Form::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == label3_) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            QFont f = label3_->font();
            f.setUnderline(event->type() == QEvent::Enter && mail_);
            label3_->setFont(f);
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                   label3_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            // The release counts only inside the label: moving the pointer off before letting go
            // cancels the click.
            label3_Click();
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        // Typing replaces a prefill.
        for (QLineEdit* box : txtT_)
            if (watched == box)
                box->selectAll();
    }
    return QDialog::eventFilter(watched, event);
}

void Form::done(int r)
{
    // accept and reject both come through here, and the close box by way of reject. The send is
    // dropped before the fade, so that its answer does not find the window half closed.
    delete send_; // a send under way is abandoned
    // The fade runs once and only for a window on screen; a form driven by an answer given in
    // advance was not shown and ends without it.
    if (!closed_ && isVisible()) {
        closed_ = true;
        modSpecialEffects::fadeForm(this, false);
    }
    QDialog::done(r);
}

} // namespace frmTip
