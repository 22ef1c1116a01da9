#include "mainwindow/frmsplash.h"

#include "mainwindow/entryfields.h"
#include "mainwindow/mainpictures.h"
#include "mainwindow/version.h"
#include "platform/ui/escapepoller.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/fading.h"
#include "services/ui/rtfplain.h"
#include "services/ui/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include <cmath>

namespace {

constexpr double kWidth = 6600, kHeight = 4095; // twips

QFont labelFont(const QString& family, double size)
{
    QFont f(ComBas::substituteFamily(family));
    f.setPointSizeF(size);
    f.setBold(true);
    return f;
}

} // namespace

frmSplash::frmSplash(std::function<void()> loadMain, int intervalMs,
                     std::function<QWidget*()> showMain)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      loadMain_(std::move(loadMain)), showMain_(std::move(showMain)), intervalMs_(intervalMs)
{
    setObjectName(QStringLiteral("frmSplash"));
    // The keys go to the main window behind it from the first moment.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::WaitCursor); // the hourglass while the pointer is on the window
    resize(ComBas::toPixels(kWidth, this), ComBas::toPixels(kHeight, this));
    auto* background = new QLabel(this);
    background->setGeometry(rect());
    background->setScaledContents(true);
    background->setPixmap(mainwindow::mainPixmap(QStringLiteral("splash")));

    lblProductName_ = new QLabel(this);
    lblProductName_->setFont(labelFont(QStringLiteral("Arial Black"), 32.25));
    lblProductName_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblProductName_->setStyleSheet(QStringLiteral("color: #F4FDFF; background: transparent"));
    lblProductName_->setGeometry(ComBas::toPixels(300, this), ComBas::toPixels(1500, this),
                                 width() - ComBas::toPixels(600, this),
                                 ComBas::toPixels(900, this));
    lblVersion_ = new QLabel(QStringLiteral("Version"), this);
    lblVersion_->setFont(labelFont(QStringLiteral("Arial"), 12));
    lblVersion_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVersion_->setStyleSheet(QStringLiteral("color: white; background: transparent"));

    timer1_.setInterval(5000);
    connect(&timer1_, &QTimer::timeout, this, &frmSplash::timer1Timer);
}

// A program that ends while the splash stands has no worksheet for what was typed.
frmSplash::~frmSplash()
{
    EvaluationGuard::endStartupTyping(nullptr);
}

void frmSplash::load()
{
    const double alpha = mainwindow::entryNumber(59, 0, 255);
    if (std::abs(alpha) < 2147483647.0) {
        modSpecialEffects::windowAlpha = int(std::nearbyint(alpha));
        if (modSpecialEffects::windowAlpha == 0)
            modSpecialEffects::windowAlpha = 255;
    }
    lblVersion_->setText(program::versionCaption());
    lblVersion_->adjustSize();
    lblVersion_->move(lblProductName_->x() + lblProductName_->width() - lblVersion_->width(),
                      lblProductName_->y() + lblProductName_->height());
    lblProductName_->setText(program::productName());
    resize(width(), ComBas::toPixels(kHeight, this));
    ComBas::langOffset = mainwindow::entryIs(8, u"E") ? 3000 : 0;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    // The main window takes the keyboard as a new window does (a window manager keeps it with a
    // program that the user turned to since the start); what is typed from now on waits there
    // for the worksheet.
    QWidget* main = showMain_ ? showMain_() : nullptr;
    EvaluationGuard::holdStartupTyping(main);
    show();
    raise();
    QCoreApplication::processEvents();
    timer1_.setInterval(intervalMs_);
    timer1_.start();
    QCoreApplication::processEvents();
}

void frmSplash::timer1Timer()
{
    if (!timer1_.isActive())
        return;
    timer1_.stop();
    // The start-up can end the program, which closes (and so deletes) this window while it
    // runs: the load works on a copy, and nothing here touches the window once it is gone.
    const QPointer<frmSplash> self(this);
    if (const std::function<void()> loadMain = loadMain_)
        loadMain();
    EvaluationGuard::endStartupTyping(nullptr); // when the main window did not take them
    if (!self)
        return;
    raise();
    QCoreApplication::processEvents();
    if (!self)
        return;
    // The worksheet has the keyboard before the splash goes: keys typed meanwhile reach it. The
    // window is hidden, and deleted only once no key can come for it any more: the window
    // system drops a key sent to a window that no longer exists.
    QWidget* sheet = ComBas::appWindows().worksheet ? ComBas::appWindows().worksheet() : nullptr;
    if (!sheet || !sheet->window()->isVisible()) { // the program ends
        close();
        return;
    }
    EvaluationGuard::windowGoes(this, sheet); // waits for the main window to be on the screen
    if (!self)
        return;
    unsetCursor();
    EvaluationGuard::disposeBox(this);
}

void frmSplash::closeEvent(QCloseEvent* event)
{
    unsetCursor();
    QWidget::closeEvent(event);
}
