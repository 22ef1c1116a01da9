#include "diagram/frmdiag.h"

#include "diagram/diagramcanvas.h"

#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/ui/onscreen.h"
#include "services/numberformat.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/docking.h"
#include "services/ui/fading.h"
#include "services/ui/odmenus.h"
#include "services/ui/twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QMenuBar>

#include <cmath>

namespace {

constexpr int kEntry = 54;
constexpr int kCaption = 1161, kFile = 1060, kClose = 1066;
constexpr double kDesignWidth = 6600, kDesignHeight = 4800; // twips

// Field of entry 54 as a number; fallback when it is none.
double field(const QString& record, int index, double fallback)
{
    const QString text = ComBas::recField(index, record);
    try {
        if (rt::isNumeric(text, ComBas::sysDecimal()))
            return rt::cdbl(text, ComBas::sysDecimal());
    } catch (const checked::ArithmeticError&) {
    }
    return fallback;
}

} // namespace

frmDiag::frmDiag(int index, QWidget* parent)
    : QMainWindow(parent), index_(index), model_(index)
{
    model_.setView(this);
    setObjectName(QStringLiteral("frmDiag"));
    setAttribute(Qt::WA_DeleteOnClose);
    canvas_ = new DiagramCanvas(model_, this);
    setCentralWidget(canvas_);
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("hint"));
    statusBar()->addWidget(hint_, 1);
    connect(canvas_, &DiagramCanvas::drawn, hint_, &QLabel::setText);
    mnuFile_ = menuBar()->addMenu(QString());
    mnuFileClose_ = mnuFile_->addAction(QString());
    connect(mnuFileClose_, &QAction::triggered, this, &frmDiag::closeWindow);
    relabel();
}

frmDiag::~frmDiag() = default;

bool& frmDiag::docked()
{
    auto& flags = ComBas::dockedFlags().diagDocked;
    return index_ >= 0 && index_ < int(flags.size()) ? flags[std::size_t(index_)] : ownDocked_;
}

void frmDiag::load()
{
    const QString record = ComBas::readSetting(kEntry);
    QWidget* main = ComBas::appWindows().mainWindow;
    const QPoint mainPos = main ? main->pos() : QPoint();
    const double mainWidth = main ? ComBas::toTwips(main->frameGeometry().width(), main) : 0;
    const double dx = field(record, 0, mainWidth);
    const double dy = field(record, 1, 0);
    const double width = std::clamp(field(record, 2, kDesignWidth), 1500.0, 60000.0);
    const double height = std::clamp(field(record, 3, kDesignHeight), 1200.0, 60000.0);
    resize(ComBas::toPixels(width, this), ComBas::toPixels(height, this));
    move(mainPos + QPoint(ComBas::toPixels(std::clamp(dx, -60000.0, 60000.0), this),
                          ComBas::toPixels(std::clamp(dy, -60000.0, 60000.0), this)));
    ComBas::keepOnScreen(this);
    loaded_ = true;
    modDocking::dockForm(this);
    modODMenus::odmAttach(this, true);
    modSpecialEffects::fadeForm(this, true);
}

QVariant frmDiag::taskCom(int fTask, double, double, double)
{
    switch (fTask) {
    case TaskDock: dock(); break;
    case TaskRelabel: relabel(); break;
    case TaskShowHold: // no curves yet, so nothing is held
    default: break;
    }
    return {};
}

void frmDiag::redraw()
{
    canvas_->redraw();
}

void frmDiag::relabel()
{
    setWindowTitle(ComBas::resText(kCaption) + u' ' + QString::number(index_ + 1));
    mnuFile_->setTitle(ComBas::resText(kFile));
    mnuFileClose_->setText(ComBas::resText(kClose));
    modODMenus::odmMenuBarOwnerDraw(this);
}

void frmDiag::dock()
{
    ComBas::snapToMainWindow(true, this, docked());
}

void frmDiag::closeWindow()
{
    modSpecialEffects::fadeOnUnload = true;
    close();
    modSpecialEffects::fadeOnUnload = false;
}

void frmDiag::closeEvent(QCloseEvent* event)
{
    if (!loaded_) {
        QMainWindow::closeEvent(event);
        return;
    }
    if (event->spontaneous() || modSpecialEffects::fadeOnUnload)
        modSpecialEffects::fadeForm(this, false);
    unloadHandler();
    QMainWindow::closeEvent(event);
}

void frmDiag::unloadHandler()
{
    QString record = ComBas::readSetting(kEntry);
    if (QWidget* main = ComBas::appWindows().mainWindow) {
        const auto twips = [this](int pixels) {
            return QString::number(std::lround(ComBas::toTwips(pixels, this)));
        };
        record = ComBas::recField(0, record, false, true, twips(x() - main->x()));
        record = ComBas::recField(1, record, false, true, twips(y() - main->y()));
    }
    record = ComBas::recField(2, record, false, true,
                              QString::number(std::lround(ComBas::toTwips(width(), this))));
    record = ComBas::recField(3, record, false, true,
                              QString::number(std::lround(ComBas::toTwips(height(), this))));
    ComBas::writeSetting(kEntry, record);
    modDocking::undockForm(this);
    modODMenus::odmDetach(this);
    loaded_ = false;
}

void frmDiag::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (loaded_ && isVisible())
        dock();
}
