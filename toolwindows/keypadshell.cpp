/*
 * Restores the keypad window from one settings record, shows a frame for each ticked group and
 * writes the record back on closing. The constructor only builds the widgets; load must follow,
 * because resizing and closing do no docking or saving until loaded_ is set. The main window then
 * drives the keypad through taskCom. Closing by the user and by unload both pass through
 * closeEvent, which tells them apart by closingByProgram_. The record holds the offset from the
 * main window in fields 0 and 1, the size in 2 and 3, and the box in 4.
 */
#include "toolwindows/keypadshell.h"

#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/ui/onscreen.h"
#include "services/numberformat.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/docking.h"
#include "services/ui/fading.h"
#include "services/ui/twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kEntry = 52;
constexpr int kOnTop = 1381, kFirstGroupText = 1200;
constexpr double kDesignWidth = 3600, kDesignHeight = 4200; // twips

// Reads one number of the record. Text that is not numeric or fails to convert gives the fallback,
// and a number is limited to 60000 either way, so 99999 is read as 60000.
double field(const QString& record, int index, double fallback)
{
    const QString text = ComBas::recField(index, record);
    try {
        if (rt::isNumeric(text, ComBas::sysDecimal()))
            return std::clamp(rt::cdbl(text, ComBas::sysDecimal()), -60000.0, 60000.0);
    } catch (const checked::ArithmeticError&) {
    }
    return fallback;
}

QString twipsText(double twips)
{
    // Rounding to a whole number keeps a decimal sign out of the record, so it reads back the same
    // under either decimal setting.
    return QString::number(std::lround(twips));
}

} // namespace

frmKeyBoard::frmKeyBoard(KeypadHost& host, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool), host_(host)
{
    setObjectName(QStringLiteral("frmKeyBoard"));
    auto* column = new QVBoxLayout(this);
    groups_ = new QGridLayout;
    column->addLayout(groups_, 1);
    chkV_ = new QCheckBox(this);
    column->addWidget(chkV_);
    // clicked, unlike toggled, is not emitted by setChecked, so restoring the box in load does not
    // call the host.
    connect(chkV_, &QCheckBox::clicked, this,
            [this](bool ticked) { host_.keypadOnTopClicked(ticked); });
}

frmKeyBoard::~frmKeyBoard()
{
    if (loaded_)
        modDocking::undockForm(this);
}

void frmKeyBoard::load()
{
    const QString record = ComBas::readSetting(kEntry);
    resize(ComBas::toPixels(std::max(field(record, 2, kDesignWidth), 1500.0), this),
           ComBas::toPixels(std::max(field(record, 3, kDesignHeight), 1500.0), this));
    chkV_->setChecked(field(record, 4, 0) == 1);
    loaded_ = true;
    ComBas::appWindows().keypad = this;
    // The QPointer makes the callback answer false once the box is destroyed, instead of reading a
    // dangling pointer.
    ComBas::appWindows().keypadOnTopTicked = [box = QPointer<QCheckBox>(chkV_)] {
        return box && box->isChecked();
    };
    modDocking::dockForm(this);
    relabel();
    layoutGroups();
}

QVariant frmKeyBoard::taskCom(int fTask, int)
{
    switch (fTask) {
    case TaskRestorePosition: {
        QWidget* main = ComBas::appWindows().mainWindow;
        if (!main)
            break;
        const QString record = ComBas::readSetting(kEntry);
        const double mainLeft = ComBas::toTwips(main->x(), main);
        const double mainTop = ComBas::toTwips(main->y(), main);
        const double mainWidth = ComBas::toTwips(main->frameGeometry().width(), main);
        // Without a stored offset the keypad starts at the main window's right edge, since the
        // default is that window's frame width.
        double left = mainLeft + field(record, 0, mainWidth);
        double top = mainTop + field(record, 1, 0);
        const double width = ComBas::toTwips(frameGeometry().width(), this);
        const double height = ComBas::toTwips(frameGeometry().height(), this);
        if (const QScreen* screen = main->screen()) {
            const QSize size = screen->geometry().size();
            left = std::min(left, ComBas::toTwips(size.width(), main) - width);
            top = std::min(top, ComBas::toTwips(size.height(), main) - height);
        }
        // Raising to 0 must come after the limit at the far edges: a keypad of 13000 twips on a
        // screen 12000 high gets top -1000 there, and ends at 0.
        left = std::max(left, 0.0);
        top = std::max(top, 0.0);
        move(ComBas::toPixels(left, this), ComBas::toPixels(top, this));
        ComBas::snapToMainWindow(true, this, ComBas::dockedFlags().keypadDocked);
        ComBas::keepOnScreen(this);
        lastLeft_ = int(std::lround(ComBas::toTwips(x(), this)));
        lastTop_ = int(std::lround(ComBas::toTwips(y(), this)));
        break;
    }
    case TaskLayout: layoutGroups(); break;
    case TaskRelabel: relabel(); break;
    default: break;
    }
    return {};
}

QGroupBox* frmKeyBoard::groupFrame(int group) const
{
    const auto it = frames_.find(group);
    return it != frames_.end() ? it->second : nullptr;
}

void frmKeyBoard::layoutGroups()
{
    // Deleting a frame also takes it out of the grid layout. The rows are then counted afresh, so
    // hidden groups leave no empty row: with only 3 and 5 shown, they take rows 0 and 1.
    for (auto& [group, frame] : frames_)
        delete frame;
    frames_.clear();
    int row = 0;
    for (int group = firstGroup; group <= lastGroup; ++group) {
        if (!host_.keypadGroupShown(group))
            continue;
        auto* frame = new QGroupBox(ComBas::resText(kFirstGroupText + group - firstGroup), this);
        frame->setMinimumHeight(36);
        groups_->addWidget(frame, row++, 0);
        frames_[group] = frame;
    }
}

void frmKeyBoard::relabel()
{
    setWindowTitle(ComBas::resText(1189));
    chkV_->setText(ComBas::resText(kOnTop));
    for (auto& [group, frame] : frames_)
        frame->setTitle(ComBas::resText(kFirstGroupText + group - firstGroup));
}

void frmKeyBoard::unload()
{
    // close() runs closeEvent before it returns, so the flag is still set when it is read there.
    // Resetting it afterwards is possible because deleteLater only deletes once control is back in
    // the event loop.
    closingByProgram_ = true;
    close();
    closingByProgram_ = false;
}

void frmKeyBoard::closeEvent(QCloseEvent* event)
{
    if (loaded_ && !closingByProgram_) {
        host_.keypadClosedByUser();
        // The fade comes before unloadHandler because that hides the window.
        modSpecialEffects::fadeForm(this, false);
    }
    if (loaded_)
        unloadHandler();
    event->accept();
    deleteLater();
}

void frmKeyBoard::unloadHandler()
{
    // Starting from the stored record keeps the fields that are not set here, such as the old
    // offset when there is no main window.
    QString record = ComBas::readSetting(kEntry);
    const auto set = [&record](int index, const QString& value) {
        record = ComBas::recField(index, record, false, true, value);
    };
    if (QWidget* main = ComBas::appWindows().mainWindow) {
        set(0, twipsText(ComBas::toTwips(x() - main->x(), this)));
        set(1, twipsText(ComBas::toTwips(y() - main->y(), this)));
    }
    set(2, twipsText(ComBas::toTwips(width(), this)));
    set(3, twipsText(ComBas::toTwips(height(), this)));
    set(4, chkV_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    ComBas::writeSetting(kEntry, record);
    modDocking::undockForm(this);
    loaded_ = false;
    // Another keypad may have registered itself since; its entries must stay.
    if (ComBas::appWindows().keypad == this) {
        ComBas::appWindows().keypad = nullptr;
        ComBas::appWindows().keypadOnTopTicked = nullptr;
    }
    hide();
}

void frmKeyBoard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (loaded_ && isVisible())
        ComBas::snapToMainWindow(true, this, ComBas::dockedFlags().keypadDocked);
}
