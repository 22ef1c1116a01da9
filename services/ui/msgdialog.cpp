#include "services/ui/msgdialog.h"

#include "platform/core/checked.h"
#include "platform/core/keystate.h"
#include "platform/core/runtime.h"
#include "platform/ui/keytrace.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/fading.h"
#include "services/ui/modalshow.h"
#include "services/ui/pictures.h"
#include "services/ui/rtfplain.h"
#include "services/ui/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace ComBas {
namespace {

// Design measures of the dialog, twips.
constexpr double buttonWidth = 1272;
constexpr double buttonHeight = 324;
constexpr double margin = 150;
constexpr int pictureSize = 32; // pixels

QFont arial(bool bold = false)
{
    QFont f(substituteFamily(u"Arial"_qs));
    f.setPointSizeF(9);
    f.setBold(bold);
    return f;
}

QFont buttonFont()
{
    QFont f(substituteFamily(u"MS Sans Serif"_qs));
    f.setPointSizeF(8.25);
    return f;
}

int defaultFromText(const QString& text)
{
    try {
        return static_cast<int>(std::clamp(std::nearbyint(rt::val(text)), -32768.0, 32767.0));
    } catch (const checked::ArithmeticError&) {
        return 0;
    }
}

} // namespace

QString buttonCaption(const QString& caption)
{
    static const std::pair<const char16_t*, int> codes[] = {
        {u"AA", 1323}, {u"NN", 1305}, {u"OO", 1324}, {u"JJ", 1304}};
    for (const auto& [code, id] : codes)
        if (caption.compare(QStringView(code), Qt::CaseInsensitive) == 0)
            return resText(id);
    return caption;
}

namespace {

// The mnemonic letter of a caption, lower case; a null character when it has none.
QChar mnemonicOf(const QString& caption)
{
    for (qsizetype i = caption.indexOf(u'&'); i >= 0 && i + 1 < caption.size();
         i = caption.indexOf(u'&', i + 2)) {
        if (caption[i + 1] != u'&')
            return caption[i + 1].toLower();
    }
    return {};
}

} // namespace

QStringList withMnemonics(const QStringList& captions)
{
    QString taken;
    for (const QString& caption : captions)
        if (const QChar m = mnemonicOf(caption); !m.isNull())
            taken += m;
    QStringList marked = captions;
    for (QString& caption : marked) {
        if (!mnemonicOf(caption).isNull())
            continue;
        for (qsizetype i = 0; i < caption.size(); ++i) {
            const QChar c = caption[i];
            if (c.isLetter() && !taken.contains(c.toLower())) {
                taken += c.toLower();
                caption.insert(i, u'&');
                break;
            }
        }
    }
    return marked;
}

QPixmap msgPicture(int number)
{
    static const char* const kinds[] = {"information", "question", "warning", "error"};
    const bool back = number > 50;
    const int n = back ? number - 50 : number;
    if (n < 1 || n > 4)
        return {};
    const QString name =
        QStringLiteral("msg-%1%2").arg(QLatin1String(kinds[n - 1]), back ? u"-back"_qs : QString());
    return picture(name).pixmap(QSize(pictureSize, pictureSize), qApp->devicePixelRatio());
}

QString messageReason(const QString& text, const QString& title)
{
    QStringList paragraphs;
    const std::unique_ptr<QTextDocument> doc = fragmentDocument(text);
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (const QString& line : block.text().split(QChar::LineSeparator))
            if (const QString part = line.simplified(); !part.isEmpty())
                paragraphs.append(part);
    if (paragraphs.size() > 1 && paragraphs.front().compare(title.simplified(), Qt::CaseInsensitive) == 0)
        paragraphs.removeFirst();
    // "Fehler in plot!" ("Error in plot:" followed by the cause and the place) names where, the
    // paragraph after it what: that one goes first.
    const QString& first = paragraphs.front();
    if ((paragraphs.size() > 1 && first.endsWith(u'!'))
        || (paragraphs.size() > 2 && first.endsWith(u':')))
        paragraphs.swapItemsAt(0, 1);
    return paragraphs.join(QStringLiteral(" - "));
}

int showMsg(const QString& text, const QString& caption0, const QString& caption1,
            const QString& caption2, const QString& title, int buttonsMinus1,
            const QString& defaultText, int style)
{
    MsgQuery query;
    query.caption0 = buttonCaption(caption0);
    query.caption1 = buttonCaption(caption1);
    query.caption2 = buttonCaption(caption2);
    query.title = title;
    query.text = text;
    query.buttonsMinus1 = std::clamp(buttonsMinus1, 0, 2);
    query.defaultIndex = defaultFromText(defaultText);
    query.style = style;

    const QStringList captions =
        QStringList{query.caption0, query.caption1, query.caption2}.mid(0, query.buttonsMinus1 + 1);
    const modal::Question question{u"message"_qs, title, rtfToPlain(text), captions,
                                   query.defaultIndex};
    if (const std::optional<int> given = modal::answer(question))
        return *given;

    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    QCoreApplication::processEvents();
    int result = -1;
    {
        // A child of the window that asks, so that the window manager keeps it above that
        // window; held by a guard, as the owner may take it along when it goes.
        const QPointer<frmAbf> dialog = new frmAbf(query, ownerWindow());
        const auto release = qScopeGuard([&dialog] { EvaluationGuard::disposeBox(dialog.data()); });
        dialog->load();
        // A message that a command or a timer shows keeps the keys typed on, as one that an
        // evaluation shows does: they go where they were typed once it has closed.
        std::optional<EvaluationGuard> typingOn;
        if (!EvaluationGuard::keepsTypedKeys())
            typingOn.emplace(EvaluationGuard::ForMessage{});
        execDialog(*dialog, query.buttonsMinus1 == 0 ? EvaluationGuard::BoxKeys::Message
                                                     : EvaluationGuard::BoxKeys::AnswersOnly);
        // A dialog the program ended (the desktop ends the session) answers as closed; a
        // message of one button that typing on closed answers with it.
        if (dialog && (dialog->buttonPressed() || query.buttonsMinus1 == 0))
            result = dialog->answer();
        // Closed by typing on, it was hardly read: its text stays in sight.
        if (dialog && EvaluationGuard::closedByTyping(dialog) && appWindows().keepMessage) {
            const QString whole = rtfToPlain(text).simplified();
            appWindows().keepMessage(messageReason(text, title), whole);
        }
    }
    QGuiApplication::restoreOverrideCursor();
    return result;
}

} // namespace ComBas

using namespace ComBas;

frmAbf::frmAbf(const MsgQuery& query, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      query_(query)
{
    setFont(arial());
    setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        buttons_[i] = new QPushButton(this);
        buttons_[i]->setFont(buttonFont());
        // Enter presses the button that has the focus; the default button holds it at first.
        buttons_[i]->setAutoDefault(true);
        connect(buttons_[i], &QPushButton::clicked, this, [this, i] { pressButton(i); });
    }
    rTxt_ = new QTextEdit(this);
    rTxt_->setReadOnly(true);
    rTxt_->setFrameShape(QFrame::NoFrame);
    rTxt_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rTxt_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rTxt_->setFocusPolicy(Qt::NoFocus);
    rTxt_->setTextInteractionFlags(Qt::NoTextInteraction);
    rTxt_->viewport()->setAutoFillBackground(false);
    rTxt_->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    picture_ = new QLabel(this);
    picture_->setScaledContents(true);
    picture_->hide();

    tM1_.setInterval(CardFlip::firstTurnMs);
    tM2_.setInterval(CardFlip::stepMs);
    connect(&tM1_, &QTimer::timeout, this, &frmAbf::onTurnTimer);
    connect(&tM2_, &QTimer::timeout, this, &frmAbf::onStepTimer);
}

frmAbf::~frmAbf() = default;

void frmAbf::load()
{
    setWindowTitle(query_.title);
    QTextDocument* doc = fragmentDocument(query_.text).release();
    doc->setParent(rTxt_);
    doc->setDocumentMargin(0);
    // A word wider than the box (a long cell, a path) wraps where it must.
    QTextOption wrap = doc->defaultTextOption();
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(wrap);
    rTxt_->setDocument(doc);
    qCDebug(keyTraceLog).noquote() << "a box shows:" << doc->toPlainText().simplified();
    const double pictureWidth = placePicture();
    const QScreen* screen = this->screen();
    const double screenWidth = toTwips(screen ? screen->geometry().width() : 1024, this);
    const double limit =
        pictureWidth > 0 ? screenWidth / 2 - 500 - pictureWidth : screenWidth / 2 - 400;
    placeMessage(pictureWidth > 0 ? margin + pictureWidth + margin : margin, limit);

    if (pictureWidth > 0)
        messageHeight_ = std::max(messageHeight_, pictureWidth);
    // Never beyond the screen: a longer message scrolls in its box.
    const double titleBar = toTwips(QFontMetricsF(QApplication::font()).height() + 16, this);
    const double available =
        toTwips(screen ? screen->availableGeometry().height() : 768, this) - titleBar;
    const double tallest = std::max(available - buttonHeight - 500, lineHeight_ + 20);
    double scrollBar = 0;
    if (messageHeight_ > tallest) {
        messageHeight_ = tallest;
        rTxt_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        rTxt_->setFocusPolicy(Qt::ClickFocus);
        scrollBar = toTwips(rTxt_->verticalScrollBar()->sizeHint().width(), this);
    }
    double width = messageWidth_ + scrollBar + (pictureWidth > 0 ? 500 + pictureWidth : 400);
    rTxt_->resize(toPixels(messageWidth_ + scrollBar, this), toPixels(messageHeight_, this));
    const double height = messageHeight_ + buttonHeight + 500;
    width = std::max(width, (buttonWidth + margin) * (query_.buttonsMinus1 + 1) + margin);
    // Wide enough for its own title beside the window manager's icon and buttons.
    constexpr int titleBarExtras = 120; // pixels
    width = std::max(width, toTwips(QFontMetricsF(QApplication::font()).horizontalAdvance(
                                        query_.title) + titleBarExtras, this));
    setFixedSize(toPixels(width, this), toPixels(height, this));
    placeButtons();

    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

double frmAbf::placePicture()
{
    const MsgPictures pictures = msgPictures(query_.style);
    if (pictures.front == 0)
        return 0;
    frontIcon_ = pictures.front;
    backIcon_ = pictures.back;
    const double size = toTwips(pictureSize, this);
    picture_->setGeometry(toPixels(margin, this), toPixels(margin, this), pictureSize, pictureSize);
    showPicture(frontIcon_);
    picture_->show();
    if (pictures.turns) {
        flip_ = std::make_unique<CardFlip>(pictureSize, picture_->x());
        tM1_.start();
    }
    return size;
}

void frmAbf::placeMessage(double left, double widthLimit)
{
    const QFontMetricsF label(arial(true), this);
    double longest = 0;
    const QString plain = rTxt_->document()->toPlainText();
    const double limitPixels = toPixels(widthLimit, this);
    for (qsizetype start = 0; start <= plain.size() && longest < limitPixels;) {
        qsizetype end = start;
        while (end < plain.size() && plain[end] != u'\n' && plain[end] != QChar(0x2028))
            ++end;
        // A line of thousands of characters is wider than the limit: measuring a part tells.
        const QString part = plain.mid(start, std::min<qsizetype>(end - start, 2000));
        longest = std::max(longest, label.boundingRect(QRectF(), Qt::TextExpandTabs, part).width());
        start = end + 1;
    }
    labelWidth_ = std::min(toTwips(longest, this), widthLimit);
    messageWidth_ = labelWidth_ * 1.03;

    QTextDocument* doc = rTxt_->document();
    doc->setTextWidth(toPixels(messageWidth_, this));
    lines_ = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        lines_ += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
    // The height of a line of text such as "Â_" in the dialog's font.
    lineHeight_ = toTwips(QFontMetricsF(font(), this).height(), this);
    messageHeight_ = (lineHeight_ + 20) * lines_;
    rTxt_->move(toPixels(left, this), toPixels(200, this));
}

void frmAbf::placeButtons()
{
    const int n = query_.buttonsMinus1;
    const double W = toTwips(width(), this);
    const double H = toTwips(height(), this);
    const double w0 = buttonWidth, w1 = buttonWidth, h = buttonHeight;
    const QStringList captions =
        withMnemonics(QStringList{query_.caption0, query_.caption1, query_.caption2}.mid(0, n + 1));
    double lefts[3] = {(W - w0) / 2, 0, 0};
    if (n == 1) {
        lefts[0] = (W - w0 - w1 - margin) / 2;
        lefts[1] = W / 2 + 75;
    } else if (n == 2) {
        lefts[0] = W / 2 - w1 / 2 - margin - w0;
        lefts[1] = W / 2 - w1 / 2;
        lefts[2] = W / 2 + w1 / 2 + margin;
    }
    query_.defaultIndex = n == 0 ? 0 : std::clamp(query_.defaultIndex, 0, n);
    cancelIndex_ = n;
    for (int i = 0; i < 3; ++i) {
        buttons_[i]->setVisible(i <= n);
        buttons_[i]->setText(captions.value(i));
        buttons_[i]->setGeometry(toPixels(lefts[i], this), toPixels(H - h - 100, this),
                                 toPixels(w0, this), toPixels(h, this));
    }
    QPushButton* def = buttons_[query_.defaultIndex];
    def->setDefault(true);
    QWidget* previous = def;
    for (int i = 0; i <= n; ++i) {
        if (buttons_[i] == def)
            continue;
        setTabOrder(previous, buttons_[i]);
        previous = buttons_[i];
    }
}

void frmAbf::showPicture(int number)
{
    picture_->setPixmap(msgPicture(number));
}

void frmAbf::onTurnTimer()
{
    if (!flip_)
        return;
    tM1_.setInterval(flip_->startTurn(tM2_.isActive()));
    if (!tM2_.isActive()) {
        showPicture(frontIcon_);
        tM2_.start(CardFlip::stepMs);
    }
}

void frmAbf::onStepTimer()
{
    if (!flip_)
        return;
    const bool wasBack = flip_->backShown();
    const int next = flip_->step();
    if (flip_->backShown() != wasBack)
        showPicture(flip_->backShown() ? backIcon_ : frontIcon_);
    picture_->setGeometry(flip_->left(), picture_->y(), flip_->width(), pictureSize);
    if (next == 0)
        tM2_.stop();
    else if (next != tM2_.interval())
        tM2_.setInterval(next);
}

void frmAbf::pressButton(int index)
{
    pressed_ = true;
    query_.defaultIndex = index;
    accept();
}

void frmAbf::done(int r)
{
    EvaluationGuard::boxGoes(this); // the keys typed from now on reach the worksheet
    tM1_.stop();
    tM2_.stop();
    if (isVisible())
        modSpecialEffects::fadeForm(this, false);
    EvaluationGuard::boxGoes(this, true); // the keyboard, as the box hides now
    QDialog::done(r);
    returnTo(parentWidget()); // the window that asked comes back to the top, with the focus
}

// The box is answered by Enter, Escape, Space and Alt with a button's letter (the buttons'
// mnemonics), never by a letter alone: a letter typed on is text, not an answer.
void frmAbf::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        buttons_[cancelIndex_]->click();
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods == Qt::AltModifier && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) {
        const QChar letter = QChar(event->key()).toLower();
        for (int i = 0; i <= query_.buttonsMinus1; ++i) {
            if (mnemonicOf(buttons_[i]->text()) == letter) {
                buttons_[i]->click();
                return;
            }
        }
    }
    QDialog::keyPressEvent(event);
}

void frmAbf::closeEvent(QCloseEvent* event)
{
    if (event->spontaneous())
        query_.defaultIndex = -1;
    QDialog::closeEvent(event);
}

void frmAbf::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    buttons_[query_.defaultIndex]->setFocus();
}
