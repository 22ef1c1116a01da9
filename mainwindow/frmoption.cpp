/*
 * Lets the user change the program's options on two pages, general and calculator. showModal
 * creates the dialog, load fills the captions and copies the settings into the controls, and
 * applyClicked has saveOptions write them back and update the running program. The language is the
 * exception: optLangClick stores it and relabels the windows at once. The opacity slider is
 * previewed on the open windows while it moves. Apply, cancel, Escape and the close button all end
 * in finish, which runs once.
 */
#include "mainwindow/frmoption.h"

#include "mainwindow/entryfields.h"
#include "platform/core/keystate.h"
#include "services/blanks.h"
#include "services/numberformat.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/commondialogs.h"
#include "services/ui/dialogrecord.h"
#include "services/ui/fading.h"
#include "services/ui/modalshow.h"
#include "services/ui/rtfplain.h"
#include "services/ui/twips.h"

#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kWidth = 5610, kHeight = 5565, kPageLeft = 165, kPageTop = 465; // twips
const QString defaultFormat = QStringLiteral("0.########");
const char* const presets[] = {
    "0.000000E+###", "0.000000E+000",    "0.00000000000000E+000", "0",
    "0.000000",      "0.00000000000000", "0.0#####E+###",         "0.0#############E+###",
    "0.0#####",      "0.0#############", "0.######E+###",         "0.##############E+###",
    "0.######",      "0.##############"};

QColor fromColourRef(qint32 value)
{
    // Red sits in the lowest byte, the reverse of QRgb: 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

qint32 toColourRef(const QColor& colour)
{
    // The inverse of fromColourRef, with alpha dropped: red 255, green 128, blue 0 gives 255 + 128
    // * 256 = 33023.
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

QStringList colourList()
{
    const QString list = ComBas::readSetting(49);
    // Splitting an empty string would give a list with one empty element, not an empty list.
    return list.isEmpty() ? QStringList() : list.split(u'|');
}

// A list too short for the editor's colours would drop them: it is padded with zeros first.
void makeRoomForEditorColours()
{
    QStringList list = colourList();
    if (list.size() > 3)
        return;
    // Positions 2 and 3 are written next, so four elements are needed: "7|9" becomes "7|9|0|0".
    while (list.size() <= 3)
        list.append(QStringLiteral("0"));
    ComBas::writeSetting(49, list.join(u'|'));
}

QString text(int id)
{
    return ComBas::rtfToPlain(ComBas::resText(id));
}

} // namespace

frmOption::frmOption(OptionsHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      host_(host)
{
    setObjectName(QStringLiteral("frmOption"));
    tabStrip1_ = new QTabBar(this);
    tabStrip1_->addTab(QString());
    // The last character of the key is the page number that tabClicked reads.
    tabStrip1_->setTabData(0, QStringLiteral("K0"));
    tabStrip1_->addTab(QString());
    tabStrip1_->setTabData(1, QStringLiteral("K1"));
    connect(tabStrip1_, &QTabBar::tabBarClicked, this, &frmOption::tabClicked);
    createPages();
    cmdUeber_ = new QPushButton(this);
    cmdZurueck_ = new QPushButton(this);
    // With no default button, Enter in the number format box does not close the dialog.
    for (QPushButton* button : {cmdUeber_, cmdZurueck_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(cmdUeber_, &QPushButton::clicked, this, &frmOption::applyClicked);
    connect(cmdZurueck_, &QPushButton::clicked, this, &frmOption::cancelClicked);
}

frmOption::~frmOption() = default;

void frmOption::createPages()
{
    // Box and caption are separate widgets because a QCheckBox does not wrap its text. Both are
    // stored under the same index, which lets eventFilter pass a click on the caption to its box.
    const auto check = [this](int index, QWidget* parent, QGridLayout* grid, int row) {
        auto* box = new QCheckBox(parent);
        auto* label = new QLabel(parent);
        label->setWordWrap(true);
        label->installEventFilter(this);
        grid->addWidget(box, row, 0, Qt::AlignTop);
        grid->addWidget(label, row, 1);
        chkN_[index] = box;
        chkText_[index] = label;
    };

    // Page 1: general.
    pages_[0] = new QFrame(this);
    auto* general = new QGridLayout(pages_[0]);
    general->setColumnStretch(1, 1);
    frame2_5_ = new QGroupBox(pages_[0]);
    auto* languages = new QVBoxLayout(frame2_5_);
    optLang_[1] = new QRadioButton(frame2_5_);
    optLang_[0] = new QRadioButton(frame2_5_);
    languages->addWidget(optLang_[1]);
    languages->addWidget(optLang_[0]);
    // clicked is emitted for the user's clicks but not for setChecked, which is why loadOptions
    // calls optLangClick itself.
    for (QRadioButton* option : optLang_)
        connect(option, &QRadioButton::clicked, this, &frmOption::optLangClick);
    general->addWidget(frame2_5_, 0, 0, 1, 2);
    check(3, pages_[0], general, 1);
    check(4, pages_[0], general, 2);
    label1_ = new QLabel(pages_[0]);
    general->addWidget(label1_, 3, 0, 1, 2);
    slider1_ = new QSlider(Qt::Horizontal, pages_[0]);
    // The full range of an alpha value, 0 transparent to 255 opaque; it is stored unscaled.
    slider1_->setRange(0, 255);
    slider1_->setSingleStep(1);
    slider1_->setPageStep(25);
    slider1_->setTickPosition(QSlider::TicksBelow);
    slider1_->setTickInterval(25);
    connect(slider1_, &QSlider::valueChanged, this, &frmOption::previewOpacity);
    general->addWidget(slider1_, 4, 0, 1, 2);
    check(14, pages_[0], general, 5);
    general->setRowStretch(6, 1);

    // Page 2: calculator.
    pages_[1] = new QFrame(this);
    auto* calculator = new QGridLayout(pages_[1]);
    calculator->setVerticalSpacing(4);
    calculator->setColumnStretch(1, 1);
    frame4_2_ = new QGroupBox(pages_[1]);
    auto* input = new QGridLayout(frame4_2_);
    input->setContentsMargins(6, 2, 6, 4);
    input->setVerticalSpacing(2);
    label4_ = new QLabel(QStringLiteral("123 ABC abc "), frame4_2_);
    label4_->setFrameStyle(QFrame::Box | QFrame::Plain);
    label4_->setAutoFillBackground(true);
    label4_->setAlignment(Qt::AlignCenter);
    input->addWidget(label4_, 0, 0, 3, 1);
    cmdCol0_ = new QPushButton(frame4_2_);
    cmdCol2_ = new QPushButton(frame4_2_);
    cmdCol2_->setEnabled(false);
    command1_2_ = new QPushButton(frame4_2_);
    input->addWidget(cmdCol0_, 0, 1);
    input->addWidget(cmdCol2_, 1, 1);
    input->addWidget(command1_2_, 2, 1);
    input->setColumnStretch(0, 1);
    connect(cmdCol0_, &QPushButton::clicked, this, &frmOption::chooseBackColour);
    connect(command1_2_, &QPushButton::clicked, this, &frmOption::chooseFont);
    calculator->addWidget(frame4_2_, 0, 0, 1, 2);
    check(0, pages_[1], calculator, 1);

    frame4_0_ = new QGroupBox(pages_[1]);
    auto* angles = new QHBoxLayout(frame4_0_);
    angles->setContentsMargins(6, 0, 6, 2);
    // The ids 0 and 1 are also the values of the angle setting. The group governs exclusiveness,
    // so loadOptions can suspend it.
    angleGroup_ = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        optW_[i] = new QRadioButton(frame4_0_);
        angles->addWidget(optW_[i]);
        angleGroup_->addButton(optW_[i], i);
    }
    calculator->addWidget(frame4_0_, 2, 0, 1, 2);

    auto* numbers = new QGridLayout;
    label2_0_ = new QLabel(pages_[1]);
    cmbS0_ = new QComboBox(pages_[1]);
    QFont listFont(ComBas::substituteFamily(QStringLiteral("Arial Black")));
    listFont.setPointSizeF(9);
    listFont.setBold(true);
    cmbS0_->setFont(listFont);
    label2_74_ = new QLabel(pages_[1]);
    cmbS19_ = new QComboBox(pages_[1]);
    cmbS19_->setEditable(true);
    cmbS19_->setInsertPolicy(QComboBox::NoInsert);
    cmbS19_->setCompleter(nullptr); // no silent completion while typing; the list stays
    QFont formatFont(ComBas::substituteFamily(QStringLiteral("Courier New")));
    formatFont.setPointSizeF(9);
    cmbS19_->setFont(formatFont);
    // Only the characters of a number format, however they come: typed, committed by an input
    // method, pasted, dropped or inserted from the context menu.
    cmbS19_->lineEdit()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0#.Ee+-]*")), cmbS19_->lineEdit()));
    numbers->addWidget(label2_0_, 0, 0);
    numbers->addWidget(cmbS0_, 0, 1);
    numbers->addWidget(label2_74_, 1, 0, 1, 2);
    numbers->addWidget(cmbS19_, 2, 0, 1, 2);
    numbers->setHorizontalSpacing(6);
    numbers->setColumnStretch(1, 1);
    calculator->addLayout(numbers, 3, 0, 1, 2);
    check(1, pages_[1], calculator, 4);
    check(2, pages_[1], calculator, 5);
    calculator->setRowStretch(6, 1);
}

void frmOption::showModal(OptionsHost& host, QWidget* parent)
{
    frmOption dialog(host, parent);
    // Has to precede the question, which shows the window title and the button captions.
    dialog.load();
    const modal::Question question{QStringLiteral("options"),
                                   dialog.windowTitle(),
                                   QString(),
                                   {dialog.cmdUeber_->text(), dialog.cmdZurueck_->text()},
                                   0};
    if (const std::optional<int> given = modal::answer(question)) {
        // The answer is an index into the captions given above: 0 applies, any other cancels. Both
        // take the path of a real click, so the settings are handled the same way.
        if (*given == 0)
            dialog.applyClicked();
        else
            dialog.cancelClicked();
        return;
    }
    ComBas::execDialog(dialog);
}

void frmOption::load()
{
    // Setting the slider below emits valueChanged; the flag keeps that from being taken for a
    // preview.
    loading_ = true;
    for (QWidget* page : pages_) {
        static_cast<QFrame*>(page)->setFrameShape(QFrame::StyledPanel);
        page->hide();
    }
    pages_[0]->show();
    relabelOptions();
    // The order is part of the setting: saveOptions stores the index, 0 for the point and 1 for
    // the comma.
    cmbS0_->addItems({QStringLiteral("."), QStringLiteral(",")});
    for (const char* preset : presets)
        cmbS19_->addItem(QString::fromLatin1(preset));
    loadOptions();
    loading_ = false;
}

// Runs at loading and after a change of language. It ends with placeControls because the new
// captions can need more or less room.
void frmOption::relabelOptions()
{
    setWindowTitle(text(2800));
    tabStrip1_->setTabText(0, text(2814));
    tabStrip1_->setTabText(1, text(2801));
    frame4_2_->setTitle(text(2802));
    cmdCol2_->setText(text(2803));
    command1_2_->setText(text(2804));
    chkText_[0]->setText(text(2805));
    cmdUeber_->setText(text(1328));
    cmdZurueck_->setText(text(1329));
    cmdCol0_->setText(text(2806));
    label2_74_->setText(text(2807));
    frame4_0_->setTitle(text(2808));
    optW_[0]->setText(text(2809));
    optW_[1]->setText(text(2810));
    chkText_[1]->setText(text(2811));
    chkText_[14]->setText(text(2812));
    label2_0_->setText(text(2813));
    frame2_5_->setTitle(text(1341));
    optLang_[1]->setText(text(1342));
    optLang_[0]->setText(text(1343));
    chkText_[2]->setText(text(2815));
    chkText_[3]->setText(text(2816));
    label1_->setText(text(2817));
    chkText_[4]->setText(text(2818));
    placeControls();
}

// The designed size, grown where the captions need more room (a larger desktop font or the
// longer texts of a language).
void frmOption::placeControls()
{
    const auto px = [this](double twips) { return ComBas::toPixels(twips, this); };
    // At 96 dpi the designed page is (5610 - 330) / 15 = 352 pixels wide and (5565 - 465 - 720) /
    // 15 = 292 high. It grows to the larger of the two pages' minimum sizes, so the dialog keeps
    // its size when the tab changes.
    QSize page(px(kWidth - 2 * kPageLeft), px(kHeight - kPageTop - 720));
    for (QWidget* p : pages_)
        page = page.expandedTo(p->minimumSizeHint());
    const int gap = px(120), bottom = px(180);
    // Both buttons get the width of the wider caption, but no less than 1500 twips.
    const int buttonWidth = std::max({px(1500), cmdUeber_->sizeHint().width(),
                                      cmdZurueck_->sizeHint().width()});
    const int buttonHeight = std::max(px(360), cmdUeber_->sizeHint().height());
    // Keeps both buttons and the gap between them inside the page's width.
    page.setWidth(std::max(page.width(), 2 * buttonWidth + gap));
    const int left = px(kPageLeft), top = px(kPageTop);
    const int width = page.width() + 2 * left;
    // With the designed sizes at 96 dpi the parts add up to 31 + 292 + 8 + 24 + 12 = 367, so the
    // designed 371 pixels hold; a taller page or button enlarges the dialog.
    const int height = std::max(px(kHeight), top + page.height() + gap + buttonHeight + bottom);
    setFixedSize(width, height);
    for (QWidget* p : pages_)
        p->setGeometry(left, top, page.width(), page.height());
    const QSize tabs = tabStrip1_->sizeHint();
    // The tabs reach one pixel into the page, so that they join its frame.
    tabStrip1_->setGeometry(left, top - tabs.height() + 1, tabs.width(), tabs.height());
    // Laid out from the right: the apply button takes its place from this one.
    cmdZurueck_->setGeometry(width - left - buttonWidth, height - bottom - buttonHeight, buttonWidth,
                             buttonHeight);
    cmdUeber_->setGeometry(cmdZurueck_->x() - gap - buttonWidth, cmdZurueck_->y(), buttonWidth,
                           buttonHeight);
}

void frmOption::loadOptions()
{
    using mainwindow::entryIs;
    using mainwindow::entryNumber;
    // Index 0 is English, index 1 German, for which langOffset is 0.
    optLang_[ComBas::langOffset != 0 ? 0 : 1]->setChecked(true);
    optLangClick();
    chkN_[0]->setChecked(entryIs(6, u"X"));
    // These two are on only for the number 1. The defaults differ: without a stored value the
    // first is off and the second on.
    chkN_[3]->setChecked(entryNumber(40, 0, 0) == 1);
    chkN_[4]->setChecked(entryNumber(40, 20, 1) == 1);
    chkN_[14]->setChecked(entryIs(7, u"X"));

    const ComBas::FontSetting font =
        ComBas::fontFromSetting(ComBas::readSetting(48), {.name = label4_->font().family(),
                                                          .size = label4_->font().pointSizeF()});
    QFont sample = label4_->font();
    // An empty name or a size that is not positive keeps the sample's own, since Qt accepts no
    // point size of 0 or less.
    if (!font.name.isEmpty())
        sample.setFamily(font.name);
    if (font.size > 0)
        sample.setPointSizeF(font.size);
    sample.setBold(font.bold);
    sample.setItalic(font.italic);
    sample.setUnderline(font.underline);
    sample.setStrikeOut(font.strikethrough);
    label4_->setFont(sample);
    // Without stored colours the sample shows an editor's own: text on the base colour.
    QPalette palette = label4_->palette();
    const auto stored = [](int position, const QColor& own) {
        const std::optional<qint32> colour = ComBas::storedColour(quint8(position));
        return colour ? fromColourRef(*colour) : own;
    };
    palette.setColor(QPalette::WindowText, stored(2, palette.color(QPalette::Text)));
    palette.setColor(QPalette::Window, stored(3, palette.color(QPalette::Base)));
    label4_->setPalette(palette);
    // Read back from the label after loading, so that saveOptions compares like with like and can
    // tell whether the user changed anything.
    loadedFont_ = label4_->font();
    loadedPalette_ = label4_->palette();

    const double angle = entryNumber(2, 0, 0);
    // An exclusive group refuses to uncheck its checked button, so exclusiveness is lifted while
    // both states are set.
    angleGroup_->setExclusive(false);
    optW_[0]->setChecked(angle == 0);
    optW_[1]->setChecked(angle == 1);
    angleGroup_->setExclusive(true);
    // Taken from the display settings in use, not from a settings entry.
    chkN_[1]->setChecked(ComBas::numberDisplay().autoExponent);
    chkN_[2]->setChecked(ComBas::numberDisplay().tenPowerNotation);
    // An empty entry stands for the format in use, which the box shows.
    const QString format = ComBas::trimBlanks(ComBas::readSetting(51));
    cmbS19_->setEditText(format.isEmpty() ? ComBas::numberDisplay().numberFormat : format);
    const double decimal = mainwindow::numberOf(ComBas::readSetting(5), 0);
    // Any value but 1 selects the point, also an entry that is empty or no number.
    cmbS0_->setCurrentIndex(decimal == 1 ? 1 : 0);
    slider1_->setValue(modSpecialEffects::windowAlpha);
}

void frmOption::saveOptions()
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // "X" stands for on and an empty entry for off, as loadOptions tests it with entryIs.
    ComBas::writeSetting(6, chkN_[0]->isChecked() ? QStringLiteral("X") : QString());
    ComBas::writeSetting(7, chkN_[14]->isChecked() ? QStringLiteral("X") : QString());
    mainwindow::writeEntryField(40, 0, flag(chkN_[3]->isChecked()));
    mainwindow::writeEntryField(40, 20, flag(chkN_[4]->isChecked()));

    // Written only after a change; otherwise applying some other option would store the default
    // font as if it had been chosen.
    if (label4_->font() != loadedFont_) {
        const QFont sample = label4_->font();
        ComBas::FontSetting font;
        font.name = sample.family();
        font.size = sample.pointSizeF();
        font.bold = sample.bold();
        font.italic = sample.italic();
        font.underline = sample.underline();
        font.strikethrough = sample.strikeOut();
        // 700 and 400 are the usual weights of bold and normal type.
        font.weight = sample.bold() ? 700 : 400;
        ComBas::writeSetting(48, ComBas::fontToSetting(font));
    }
    const QPalette shown = label4_->palette();
    if (shown.color(QPalette::WindowText) != loadedPalette_.color(QPalette::WindowText)
        || shown.color(QPalette::Window) != loadedPalette_.color(QPalette::Window)) {
        // Must come before the two colours are stored. Both are written even if one changed, so
        // the pair stays complete.
        makeRoomForEditorColours();
        ComBas::colorSetting(false, 2, toColourRef(label4_->palette().color(QPalette::WindowText)));
        ComBas::colorSetting(false, 3, toColourRef(label4_->palette().color(QPalette::Window)));
    }
    // Called after font and colours are stored, so that the host can read the new values.
    host_.refreshEditorFont();

    mainwindow::writeEntryField(2, 0,
                                optW_[1]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // Reads the entry back, so the mode shown is the one that was stored.
    host_.showAngleMode(mainwindow::entryNumber(2, 0, 0) == 1);

    ComBas::NumberDisplay& display = ComBas::numberDisplay();
    display.numberFormat = cmbS19_->currentText();
    // A blank format falls back to 0.########, so neither the format in use nor the stored entry
    // is left empty.
    if (display.numberFormat.trimmed().isEmpty())
        display.numberFormat = defaultFormat;
    ComBas::writeSetting(51, display.numberFormat);
    display.autoExponent = chkN_[1]->isChecked();
    display.tenPowerNotation = chkN_[2]->isChecked();
    modSpecialEffects::effectsOn = chkN_[4]->isChecked();

    // currentIndex is -1 when nothing is selected; that is stored as 0, the point.
    ComBas::writeSetting(5, QString::number(std::max(cmbS0_->currentIndex(), 0)));
    mainwindow::writeEntryField(59, 0, QString::number(slider1_->value()));
    // Kept in step with the entry, because loadOptions sets the slider from this variable.
    modSpecialEffects::windowAlpha = slider1_->value();
}

void frmOption::applyClicked()
{
    // Moving the focus away ends the editing in the format box before its text is read.
    cmdUeber_->setFocus();
    saveOptions();
    finish(Accepted);
}

void frmOption::cancelClicked()
{
    // Records the cancellation in shared state, in addition to the dialog's result.
    ComBas::dialogCancelled = true;
    cmdZurueck_->setFocus();
    finish(Rejected);
}

// Escape and the close button arrive here, so they count as cancel.
void frmOption::reject()
{
    cancelClicked();
}

void frmOption::finish(int result)
{
    if (finished_)
        return;
    // Set before the fade, so that a further request to close returns at once even while the fade
    // is running.
    finished_ = true;
    modSpecialEffects::fadeForm(this, false);
    if (QWidget* main = parentWidget())
        main->raise();
    // The base class is called directly; reject would lead back through cancelClicked.
    QDialog::done(result);
}

void frmOption::tabClicked(int tab)
{
    // A click on the bar beside the tabs is reported as -1.
    if (tab < 0)
        return;
    const QString key = tabStrip1_->tabData(tab).toString();
    // "K1" gives 1; the check that follows keeps the index inside pages_.
    const int page = key.right(1).toInt();
    if (page < 0 || page > 1)
        return;
    tabStrip1_->setCurrentIndex(tab);
    // Hiding comes before showing: a click on the current tab names the same page twice, and the
    // reverse order would leave it hidden.
    pages_[shownPage_]->hide();
    pages_[page]->show();
    pages_[page]->update();
    shownPage_ = page;
    QCoreApplication::processEvents();
}

void frmOption::optLangClick()
{
    // Set first, since writeLanguage derives the letter from it and the captions are to be fetched
    // in the new language.
    ComBas::langOffset = optLang_[1]->isChecked() ? 0 : 3000;
    mainwindow::writeLanguage();
    relabelOptions();
    host_.relabelWindows();
}

void frmOption::chooseBackColour()
{
    QRgb colour = label4_->palette().color(QPalette::Window).rgb();
    // A cancelled colour dialog leaves the sample as it is; an accepted colour reaches the
    // settings in saveOptions.
    if (!ComBas::chooseColor(colour))
        return;
    QPalette palette = label4_->palette();
    palette.setColor(QPalette::Window, QColor(colour));
    label4_->setPalette(palette);
}

void frmOption::chooseFont()
{
    QFont font = label4_->font();
    if (!ComBas::chooseFont(font))
        return;
    // Takes over family, size, italic and bold alone. Underline and strike-out are cleared, even
    // if the stored font had them.
    QFont sample = label4_->font();
    sample.setFamily(font.family());
    sample.setPointSizeF(font.pointSizeF());
    sample.setItalic(font.italic());
    sample.setBold(font.bold());
    sample.setUnderline(false);
    sample.setStrikeOut(false);
    label4_->setFont(sample);
}

void frmOption::previewOpacity(int value)
{
    // Changes made while loading or before the dialog is visible do not come from the user.
    if (loading_ || !isVisible())
        return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Popups and tool tips are left out, and so is this dialog, recognised by its object name,
        // so that the slider stays readable at low values.
        if (!window->isVisible() || window->windowType() == Qt::Popup ||
            window->windowType() == Qt::ToolTip ||
            window->objectName().compare(objectName(), Qt::CaseInsensitive) == 0)
            continue;
        modSpecialEffects::setWindowAlpha(window, value);
    }
}

bool frmOption::eventFilter(QObject* watched, QEvent* event)
{
    // click() toggles the box as a click on it would. The event is not consumed but passed on to
    // the base class.
    if (event->type() == QEvent::MouseButtonRelease)
        for (const auto& [index, label] : chkText_)
            if (watched == label)
                chkN_[index]->click();
    return QDialog::eventFilter(watched, event);
}
