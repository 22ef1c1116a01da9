/*
 * Runs a modal dialog whose content is one page, chosen by the mode number of the request in
 * ComBas::dialogRecord. prepare() copies the request into work_, the page fills its controls from
 * that copy, and OK has the page read them back before the copy replaces the record. Cancelling
 * leaves the record as it was and raises dialogCancelled, while a page that refuses its input
 * keeps the dialog open. Modes 0 and 17 are built in, other modes come from registered factories,
 * and formulas in number fields go through the installed evaluator.
 */
#include "toolwindows/frmops.h"

#include "engine/enginetext.h"
#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "platform/core/keystate.h"
#include "platform/core/runtime.h"
#include "services/blanks.h"
#include "services/names.h"
#include "services/numberformat.h"
#include "services/paths.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/fading.h"
#include "services/ui/inputhistory.h"
#include "services/ui/modalshow.h"
#include "services/ui/msgdialog.h"
#include "services/rtfescape.h"
#include "services/ui/rtfplain.h"
#include "services/ui/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kNoRealNumberText = 3386; // a field whose formula gives no real number
constexpr int kReversedRangeText = 3354; // a range whose start lies above its end
constexpr int kStyleWarning = 154;        // the message dialog's warning picture

// Design measures, twips.
constexpr int pageLeft = 135;
constexpr int pageTop = 90;
constexpr int buttonWidth = 1230;
constexpr int buttonHeight = 345;
const QColor errorColour(255, 128, 128);

// Characters no field but the shortcut field takes.
const QString refusedChars = QStringLiteral("§{}´`~@€[]");

// The registries outlive every window: a window kept in a static of its own may still
// unregister its page while the program's statics are destroyed.
std::map<int, frmOPs::PageFactory>& pageFactories()
{
    static auto* factories = new std::map<int, frmOPs::PageFactory>;
    return *factories;
}

frmOPs::FieldEvaluator& installedEvaluator()
{
    static auto* evaluator = new frmOPs::FieldEvaluator;
    return *evaluator;
}

QFont arial9()
{
    QFont f(ComBas::substituteFamily(u"Arial"_qs));
    f.setPointSizeF(9);
    return f;
}

// Page 0: four values with their labels and a unit; a field may hold a formula.
class ValuePage : public OpsPage {
public:
    explicit ValuePage(frmOPs& dialog) : OpsPage(dialog)
    {
        static const char16_t* const builtIn[] = {u"Links:", u"Rechts:", u"Oben:", u"Unten:"};
        for (int k = 0; k < 4; ++k) {
            fields_[k] = new OpsField(dialog, OpsField::Kind::PageZero, this);
            fields_[k]->setObjectName(QStringLiteral("txtS%1").arg(k));
            fields_[k]->setText(u"Text1"_qs);
            placeTwips(fields_[k], 1350, kTops[k], 1305, 315);
            labels_[k] = new QLabel(QString::fromUtf16(builtIn[k]), this);
            // Label names count down from Label2_10 to Label2_7 and unit names up from Label2_11
            // to Label2_14, so the two sets never share a name.
            labels_[k]->setObjectName(QStringLiteral("Label2_%1").arg(10 - k));
            labels_[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            placeTwips(labels_[k], 90, kTops[k], 1185, 315);
            units_[k] = new QLabel(u"mm"_qs, this);
            units_[k]->setObjectName(QStringLiteral("Label2_%1").arg(11 + k));
            placeTwips(units_[k], 2760, kTops[k], 720, 315);
        }
    }

    // The width is final only after setupPage() has measured the values, which is one reason why
    // prepare() lays the dialog out again afterwards.
    QSize designSize() const override { return {3570 + extraWidth_, 1995}; }

    void setupPage(DialogRequest& work) override
    {
        if (!work.caption.isEmpty())
            dialog_.setWindowTitle(work.caption);
        setTitle(QString());
        const QStringList values = work.values.split(u'|');
        // Values beyond the fourth are ignored, among them the empty part that the closing bar of
        // readPage()'s own format produces. With fewer than four, the remaining fields keep their
        // text.
        for (int k = 0; k < 4 && k < values.size(); ++k) {
            fields_[k]->setText(values[k]);
            fields_[k]->setCursorPosition(0); // a long number shows its head
        }
        if (!work.labels.isEmpty()) {
            const QStringList labels = work.labels.split(u'|');
            for (int k = 0; k < 4 && k < labels.size(); ++k)
                labels_[k]->setText(labels[k]);
        }
        // 0 blanks the units and 1 shows "Pixel"; other values leave the units as they stand. This
        // must run before the widths below, which depend on whether a unit is shown.
        if (work.pixelUnits == 0 || work.pixelUnits == 1) {
            for (QLabel* unit : units_)
                unit->setText(work.pixelUnits == 1 ? u"Pixel"_qs : QString());
            work.pixelUnits = 0;
        }
        // Without units the values take the units' room too, and the page grows for numbers
        // longer than that.
        const bool units = !units_[0]->text().isEmpty();
        double longest = 0;
        for (const OpsField* field : fields_)
            longest = std::max(longest, ComBas::toTwips(field->fontMetrics().horizontalAdvance(
                                                            field->text()) + kFieldPadding, field));
        // 2130 twips reach from the fields' left edge to the right edge of the units: 2760 + 720 -
        // 1350. If the longest value then needs 2400, extraWidth_ becomes 270, the fields are 2400
        // wide and the page 3840.
        const int room = units ? 1305 : 2130;
        extraWidth_ = units ? 0 : std::max(0, int(std::ceil(longest)) - room);
        for (int k = 0; k < 4; ++k)
            placeTwips(fields_[k], 1350, kTops[k], room + extraWidth_, 315);
        dialog_.okButton()->setDefault(true);
    }

    bool readPage(DialogRequest& work) override
    {
        QString values;
        for (OpsField* field : fields_) {
            // A plain number is kept as typed; other text is evaluated and the field then shows
            // the result in place of the formula. The first failure marks its field and stops, and
            // work.values stays untouched because it is assigned only at the end.
            if (!rt::isNumeric(field->text(), ComBas::sysDecimal())) {
                const std::optional<QString> result = frmOPs::fieldEvaluator()
                                                          ? frmOPs::fieldEvaluator()(field->text())
                                                          : std::nullopt;
                if (!result) {
                    field->setFocus();
                    field->showError();
                    return false;
                }
                field->setText(*result);
            }
            // Each value is followed by a bar, the last one too, giving for example "0|10|0|5|".
            values += field->text() + u'|';
        }
        if (work.rangePairs && !rangesRunUpwards())
            return false;
        work.values = values;
        return true;
    }

private:
    // A pair whose first value lies above its second is marked, its message shown, and its first
    // field gets the focus; equal values stand for an automatic range.
    bool rangesRunUpwards()
    {
        // The parameter is a copy, so swapping the comma for a point leaves the field's text
        // alone: "1,5" is compared as "1.5" but still shown with its comma.
        const auto number = [](QString text) { return rt::val(text.replace(u',', u'.')); };
        // Fields 0 and 1 form one pair, 2 and 3 the other. With 5|3|9|1 only the first pair is
        // reported, as the check stops there.
        for (int k = 0; k < 4; k += 2) {
            const double from = number(fields_[k]->text()), to = number(fields_[k + 1]->text());
            if (!(from > to))
                continue;
            fields_[k]->showError();
            fields_[k + 1]->showError();
            ComBas::showMsg(ComBas::resText(kReversedRangeText,
                                            QStringList{ComBas::rtfEscape(fields_[k]->text()),
                                                        ComBas::rtfEscape(fields_[k + 1]->text())}),
                            u"OO"_qs, {}, {}, dialog_.windowTitle(), 0, {}, kStyleWarning);
            fields_[k]->setFocus();
            return false;
        }
        return true;
    }

    static constexpr int kTops[] = {360, 735, 1125, 1500};
    static constexpr int kFieldPadding = 16; // pixels of frame and margins around the text
    int extraWidth_ = 0;
    std::array<OpsField*, 4> fields_{};
    std::array<QLabel*, 4> labels_{};
    std::array<QLabel*, 4> units_{};
};

// Page 17: the input box, a prompt over an editable text with the history as its list.
class InputPage : public OpsPage {
public:
    explicit InputPage(frmOPs& dialog) : OpsPage(dialog)
    {
        setFont(arial9());
        prompt_ = new QLabel(this);
        prompt_->setObjectName(u"Label2_41"_qs);
        combo_ = new QComboBox(this);
        combo_->setObjectName(u"cmbS1"_qs);
        combo_->setEditable(true);
        // Enter must not add the typed text to the list, which shows just the history handed over
        // in the request.
        combo_->setInsertPolicy(QComboBox::NoInsert);
        placeTwips(prompt_, 180, 300, 5700, 255);
        placeTwips(combo_, 180, 630, 5700, 345);
    }

    QSize designSize() const override { return {6060, 1275}; }

    void setupPage(DialogRequest& work) override
    {
        combo_->lineEdit()->setMaxLength(32768);
        dialog_.setWindowTitle(work.values);
        setTitle(work.groupCaption);
        prompt_->setText(work.prompt);
        prompt_->adjustSize();
        combo_->clear();
        // Splitting an empty string gives one empty part, so without this test an empty history
        // would show as a list with one blank entry.
        if (!ComBas::trimBlanks(work.labels).isEmpty())
            combo_->addItems(work.labels.split(ComBas::historySep.toString()));
        // Has to follow addItems(): filling an empty combo box selects its first entry and puts
        // that into the edit field, which would overwrite the proposed text.
        combo_->setEditText(work.text);
        dialog_.okButton()->setDefault(true);
        combo_->lineEdit()->selectAll();
        // "c1" leads onFocusTimer() to the control named cmbS1, since focus can be given only once
        // the dialog is on screen.
        dialog_.setFocusTag(u"c1"_qs);
    }

    bool readPage(DialogRequest& work) override
    {
        work.text = combo_->currentText();
        return true;
    }

private:
    QLabel* prompt_ = nullptr;
    QComboBox* combo_ = nullptr;
};

// The built-in modes are tested first, so a factory registered for 0 or 17 is never asked. An
// unknown mode or an empty factory gives null, and the dialog then appears with its buttons alone.
OpsPage* createPage(frmOPs& dialog, int mode)
{
    if (mode == 0)
        return new ValuePage(dialog);
    if (mode == 17)
        return new InputPage(dialog);
    const auto it = pageFactories().find(mode);
    return it != pageFactories().end() && it->second ? it->second(dialog) : nullptr;
}

} // namespace

OpsPage::OpsPage(frmOPs& dialog) : QGroupBox(&dialog), dialog_(dialog) {}

void OpsPage::placeTwips(QWidget* w, int left, int top, int width, int height)
{
    using ComBas::toPixels;
    w->setGeometry(toPixels(left, w), toPixels(top, w), toPixels(width, w), toPixels(height, w));
}

OpsField::OpsField(frmOPs& dialog, Kind kind, QWidget* parent)
    : QLineEdit(parent), dialog_(dialog), kind_(kind)
{
}

void OpsField::showError()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, errorColour);
    setPalette(pal);
    error_ = true;
}

void OpsField::clearError()
{
    // An empty palette drops the field's own colour, so that it inherits its colours from its
    // parent and the application again.
    setPalette(QPalette());
    error_ = false;
}

void OpsField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // The dialog keeps one such text for all its fields. It belongs to the field that has the
    // focus, and both Escape and a field left blank restore from it.
    dialog_.focusText() = text();
    selectAll();
}

void OpsField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Switching windows or opening a context menu is no real leaving: a field emptied for retyping
    // stays empty meanwhile.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    QString& focusText = dialog_.focusText();
    // A field that held 12 and was cleared gets 12 back; on page 0 one that was already blank on
    // entry gets "0", so that readPage() finds a number.
    if (kind_ == Kind::PageZero && ComBas::trimBlanks(focusText).isEmpty())
        focusText = u"0"_qs;
    if (ComBas::trimBlanks(text()).isEmpty())
        setText(focusText);
}

void OpsField::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Keys without text, such as the arrows, pass on here and leave the error colour standing; any
    // key with text clears it.
    if (typed.isEmpty())
        return QLineEdit::keyPressEvent(event);
    if (error_)
        clearError();
    if (event->key() == Qt::Key_Escape) {
        // Returning without ignoring the event keeps it from the dialog, where Escape would
        // cancel.
        setText(dialog_.focusText());
        return;
    }
    const QChar c = typed.size() == 1 ? typed.front() : QChar();
    // Backspace, Enter and the Ctrl shortcuts arrive as control characters and need the base
    // class. The character rules below therefore apply to single typed characters, not to pasted
    // text.
    if (c.isNull() || c.category() == QChar::Other_Control)
        return QLineEdit::keyPressEvent(event);
    if (kind_ == Kind::Shortcut) {
        if (ComBas::nameChars.contains(c, Qt::CaseInsensitive))
            QLineEdit::keyPressEvent(event);
        return;
    }
    // With a comma as the system's decimal sign, a typed point goes in as a comma, so that
    // isNumeric() in readPage() is given the sign it is asked to check for.
    if (c == ComBas::sysOtherDecimal()) {
        insert(QString(ComBas::sysDecimal()));
        return;
    }
    if (refusedChars.contains(c, Qt::CaseInsensitive))
        return;
    QLineEdit::keyPressEvent(event);
}

void frmOPs::registerPage(int mode, PageFactory factory)
{
    pageFactories()[mode] = std::move(factory);
}

void frmOPs::setFieldEvaluator(FieldEvaluator evaluator)
{
    installedEvaluator() = std::move(evaluator);
}

const frmOPs::FieldEvaluator& frmOPs::fieldEvaluator()
{
    return installedEvaluator();
}

frmOPs::FieldEvaluator frmOPs::engineEvaluator(EvalState& state)
{
    // The state is captured by reference and has to live as long as the evaluator stays installed.
    return [&state](const QString& formula) -> std::optional<QString> {
        double imaginary = 0;
        const QString result =
            modParser::evalWithVars(state, formula, QString(), -1, 0, true, -1, imaginary, false);
        if (!state.evalErrorText.isEmpty())
            return std::nullopt;
        // A field takes a real number: a complex value or a matrix is refused, never read as 0.
        if (imaginary != 0.0 || state.resultType == ResultType::MatrixStored) {
            const QString title = ComBas::resText(3930);
            state.messageDisplay().showMessage(
                ComBas::resText(kNoRealNumberText, shownFormulaText(formula)), u"OO"_qs, title,
                u"0"_qs, 103);
            return std::nullopt;
        }
        return result;
    };
}

void frmOPs::showModal()
{
    // A child of the window that asks, held by a guard, as that window may take it along.
    const QPointer<frmOPs> dialog = new frmOPs(ComBas::ownerWindow());
    // Runs on each way out of the function. If the owner has already deleted the dialog, the
    // guarded pointer is null and the delete does nothing.
    const auto release = qScopeGuard([&dialog] { delete dialog.data(); });
    dialog->prepare();
    const modal::Question question{u"dialog"_qs,
                                   dialog->windowTitle(),
                                   dialog->work_.text,
                                   {dialog->cmdUeber_->text(), dialog->cmdZurueck_->text()},
                                   0};
    // An answer supplied in advance replaces the shown dialog: 0 presses OK, anything else
    // cancels. If the page refuses its input, closingByProgram_ is still false after OK, and the
    // dialog is cancelled instead of waiting for a correction.
    if (const std::optional<int> given = modal::answer(question)) {
        if (*given == 0)
            dialog->okClicked();
        if (!dialog->closingByProgram_)
            dialog->cancelClicked();
        return;
    }
    ComBas::execDialog(*dialog);
}

void frmOPs::installAsDialogRunner()
{
    ComBas::setDialogRunner([] { showModal(); });
}

frmOPs::frmOPs(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"frmOPs"_qs);
    cmdUeber_ = new QPushButton(this);
    cmdUeber_->setObjectName(u"cmdüber"_qs);
    // Without this a focused button would take over Enter from the default button, which the
    // built-in pages set to OK.
    cmdUeber_->setAutoDefault(false);
    cmdZurueck_ = new QPushButton(this);
    cmdZurueck_->setObjectName(u"cmdZurück"_qs);
    cmdZurueck_->setAutoDefault(false);
    connect(cmdUeber_, &QPushButton::clicked, this, &frmOPs::okClicked);
    connect(cmdZurueck_, &QPushButton::clicked, this, &frmOPs::cancelClicked);
    tmrSetFoc_.setInterval(25);
    connect(&tmrSetFoc_, &QTimer::timeout, this, &frmOPs::onFocusTimer);
}

frmOPs::~frmOPs() = default;

void frmOPs::prepare()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ComBas::dialogCancelled = false;
    // Pages work on this copy, so a cancelled dialog leaves no half-read values in the shared
    // record.
    work_ = ComBas::dialogRecord;
    page_ = createPage(*this, work_.mode);
    setWindowTitle(ComBas::resText(2700));
    cmdZurueck_->setText(ComBas::resText(1300));
    layoutPage();
    cmdUeber_->setText(ComBas::resText(1328));
    setWindowTitle(ComBas::resText(2700));
    if (page_) {
        // May change both the window title and the page's design size, the two measures that
        // layoutPage() takes the width from.
        page_->setupPage(work_);
        page_->show();
        layoutPage(); // for the page's own title
    }
    if (const QScreen* screen = this->screen())
        move(screen->geometry().center() - rect().center());
    QGuiApplication::restoreOverrideCursor();
    tmrSetFoc_.start();
}

void frmOPs::layoutPage()
{
    using ComBas::toPixels;
    const double tpp = ComBas::twipsPerPixel(this);
    // Without a page the dialog takes the measures of page 0 without its extra width.
    const QSize pageSize = page_ ? page_->designSize() : QSize(3570, 1995);
    if (page_)
        OpsPage::placeTwips(page_, pageLeft, pageTop, pageSize.width(), pageSize.height());
    // The height adds the frame's width, not its height: the space under the buttons loses the
    // height of the caption, as the window was designed.
    const double frameWidth = (frameGeometry().width() - width()) * tpp;
    const double frameHeight = (frameGeometry().height() - height()) * tpp;
    const double pageWidth = 2 * pageLeft + pageSize.width();
    const double innerHeight =
        frameWidth + 3 * pageTop + pageSize.height() + 2 * buttonHeight - frameHeight;
    // Wide enough for the whole title beside the window manager's icon and buttons.
    constexpr int titleBarExtras = 120; // pixels
    const double innerWidth =
        std::max(pageWidth, (QFontMetricsF(QApplication::font()).horizontalAdvance(windowTitle()) +
                             titleBarExtras) * tpp);
    setFixedSize(toPixels(innerWidth, this), toPixels(innerHeight, this));
    // For a page of 3570 by 1995 twips and a short title the inner width is 2 * 135 + 3570 = 3840.
    // At 15 twips per pixel Cancel then starts at 3840 - 135 - 1230 + 15 = 2490, OK at 2490 - 1230
    // - 90 = 1170, and both stand at 2 * 90 + 1995 = 2175 from the top.
    const double cancelLeft = innerWidth - pageLeft - buttonWidth + tpp;
    const double buttonTop = 2 * pageTop + pageSize.height();
    OpsPage::placeTwips(cmdZurueck_, static_cast<int>(cancelLeft), static_cast<int>(buttonTop), buttonWidth,
               buttonHeight);
    OpsPage::placeTwips(cmdUeber_, static_cast<int>(cancelLeft - buttonWidth - pageTop),
               static_cast<int>(buttonTop), buttonWidth, buttonHeight);
}

void frmOPs::okClicked()
{
    // Taking the focus from the field runs its focusOutEvent() first, so in a shown dialog a blank
    // field has its former text back before readPage() looks at it.
    cmdUeber_->setFocus(Qt::OtherFocusReason);
    if (page_ && !page_->readPage(work_))
        return;
    ComBas::dialogRecord = work_;
    // Tells closeEvent() that the outcome is settled, so that it does not count as a cancel, and
    // showModal() that OK went through.
    closingByProgram_ = true;
    accept();
}

void frmOPs::cancelClicked()
{
    ComBas::dialogCancelled = true;
    cmdZurueck_->setFocus(Qt::OtherFocusReason);
    closingByProgram_ = true;
    reject();
}

void frmOPs::onFocusTimer()
{
    // The timer repeats every 25 ms until the dialog is visible, then stops for good; focus set on
    // a hidden window would not select the text as needed.
    if (!isVisible())
        return;
    tmrSetFoc_.stop();
    if (focusTag_.size() < 2 || !focusTag_.startsWith(u'c'))
        return;
    if (auto* combo = findChild<QComboBox*>(u"cmbS"_qs + focusTag_.mid(1))) {
        combo->setFocus(Qt::OtherFocusReason);
        // The proposed text stands selected, so that what is typed replaces it.
        if (QLineEdit* edit = combo->lineEdit())
            edit->selectAll();
    }
}

void frmOPs::taskCom(qint32 iVal)
{
    if (iVal == 1)
        ComBas::showHelp(0);
}

void frmOPs::done(int r)
{
    // OK and Cancel both end here through accept() and reject(). An answer given in advance comes
    // here with the dialog never shown, hence the test before the fade.
    tmrSetFoc_.stop();
    if (isVisible())
        modSpecialEffects::fadeForm(this, false);
    QDialog::done(r);
    ComBas::returnTo(parentWidget());
}

void frmOPs::keyPressEvent(QKeyEvent* event)
{
    // The base class would only call reject(), which leaves dialogCancelled false, and the caller
    // would take the unchanged record for a confirmed one.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        return cancelClicked(); // a field's own Escape resets the field and stops here
    QDialog::keyPressEvent(event);
}

void frmOPs::closeEvent(QCloseEvent* event)
{
    // The title bar's close button reaches the dialog without cancelClicked(), so the same marks
    // are set here before the base class closes it.
    if (!closingByProgram_) {
        ComBas::dialogCancelled = true;
        cmdZurueck_->setFocus(Qt::OtherFocusReason);
        closingByProgram_ = true;
    }
    QDialog::closeEvent(event);
}

void frmOPs::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Until the window is shown its frame is unknown and counts as zero in layoutPage(), so the
    // height is worked out again here.
    layoutPage();
}
