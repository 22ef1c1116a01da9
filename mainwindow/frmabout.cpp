/*
 * Builds the about box and runs it modally. The constructor places the controls at fixed
 * positions, load then fills in the texts that come from resources and the version module, and
 * showModal calls both before it asks modal::answer or opens the box. One event filter serves the
 * box, its header and the links: it underlines the link under the pointer and opens a link on
 * release. Closing goes through done, which fades the box out once.
 */
#include "mainwindow/frmabout.h"

#include "internet/feedback.h"
#include "mainwindow/frmzorv.h"
#include "mainwindow/mainpictures.h"
#include "mainwindow/version.h"
#include "platform/core/keystate.h"
#include "services/paths.h"
#include "services/texts.h"
#include "services/ui/fading.h"
#include "services/ui/modalshow.h"
#include "services/ui/rtfplain.h"
#include "services/ui/twips.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

constexpr double kWidth = 6105, kHeight = 5160; // twips
constexpr int kTitle = 2850, kHelp = 1435, kMoreProducts = 2858;
const QString makerPage = QStringLiteral("https://example.org/");
const QString productPage = QStringLiteral("https://example.org/zorvan/");

QFont labelFont(const QString& family, double size, bool bold, bool italic = false)
{
    QFont f(ComBas::substituteFamily(family));
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

} // namespace

frmAbout::frmAbout(std::function<void()> showHelp, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      showHelp_(std::move(showHelp))
{
    setObjectName(QStringLiteral("frmAbout"));
    // Positions are given in twips, 1440 to the inch. At 96 dpi 15 twips make a pixel, so the box
    // of 6105 x 5160 becomes 407 x 344 pixels.
    const auto px = [this](double twips) { return ComBas::toPixels(twips, this); };
    setFixedSize(px(kWidth), px(kHeight));
    // Without tracking, move events arrive only while a button is held, and the underline would
    // not follow the pointer. The header and the links need it for the same reason.
    setMouseTracking(true);
    installEventFilter(this);

    picture6_ = new QWidget(this);
    picture6_->setGeometry(0, 0, width(), px(2700));
    picture6_->setAutoFillBackground(true);
    picture6_->setBackgroundRole(QPalette::Light);
    picture6_->setMouseTracking(true);
    picture6_->installEventFilter(this);
    image1_ = new QLabel(picture6_);
    image1_->setGeometry(picture6_->rect());
    image1_->setScaledContents(true);
    image1_->setPixmap(mainwindow::mainPixmap(QStringLiteral("about")));
    // The image covers the whole header; letting the mouse through leaves the moves to picture6_,
    // where the filter removes the underline. The two labels created after it lie above it.
    image1_->setAttribute(Qt::WA_TransparentForMouseEvents);

    lblProductName_ = new QLabel(picture6_);
    lblProductName_->setFont(labelFont(QStringLiteral("Arial Black"), 32.25, true));
    lblProductName_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblProductName_->setStyleSheet(QStringLiteral("color: #F4FDFF"));
    lblProductName_->setGeometry(px(120), px(1250), width() - px(360), px(800));
    lblVersion_ = new QLabel(picture6_);
    lblVersion_->setFont(labelFont(QStringLiteral("Arial"), 12, true));
    lblVersion_->setStyleSheet(QStringLiteral("color: white"));
    lblVersion_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    const QStringList linkTexts{productPage, ComBas::feedbackMailAddress()};
    int top = px(2850);
    // The label's text is also the target that eventFilter opens, so a changed caption changes the
    // link.
    for (const QString& text : linkTexts) {
        auto* link = new QLabel(text, this);
        link->setCursor(Qt::PointingHandCursor);
        link->setMouseTracking(true);
        link->installEventFilter(this);
        link->setForegroundRole(QPalette::Link);
        link->move(px(360), top);
        link->adjustSize();
        links_.append(link);
        top += px(330);
    }

    auto* maker = new QLabel(QStringLiteral("© 2024 Lumetra"), this);
    maker->setForegroundRole(QPalette::PlaceholderText);
    maker->adjustSize();
    // Placed by its own width to end 360 twips before the right edge, hence adjustSize comes
    // first.
    maker->move(width() - px(360) - maker->width(), px(2850));

    // A dark line directly above a light one looks like an engraved groove over the buttons.
    auto* picture5 = new QWidget(this);
    picture5->setGeometry(0, height() - px(840), width(), 2);
    auto* dark = new QFrame(picture5);
    dark->setFrameStyle(QFrame::HLine | QFrame::Plain);
    dark->setForegroundRole(QPalette::Dark);
    dark->setGeometry(0, 0, width(), 1);
    auto* light = new QFrame(picture5);
    light->setFrameStyle(QFrame::HLine | QFrame::Plain);
    light->setForegroundRole(QPalette::Light);
    light->setGeometry(0, 1, width(), 1);

    command1_ = new QPushButton(this);
    command1_->setFont(labelFont(QStringLiteral("Arial"), 9.75, true, true));
    moreProducts_ = new QPushButton(this);
    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    // Help and OK are measured from the right edge. At 96 dpi OK starts at 407 - 16 - 100 = 291
    // and help at 407 - 16 - 200 - 8 = 183, which leaves 8 pixels between them.
    const int buttonTop = height() - px(600), buttonHeight = px(400), buttonWidth = px(1500);
    moreProducts_->setGeometry(px(240), buttonTop, px(1900), buttonHeight);
    command1_->setGeometry(width() - px(240) - 2 * buttonWidth - px(120), buttonTop, buttonWidth,
                           buttonHeight);
    cmdOK_->setGeometry(width() - px(240) - buttonWidth, buttonTop, buttonWidth, buttonHeight);
    // An auto-default button would take over Enter as soon as it has the focus.
    for (QPushButton* button : {command1_, moreProducts_, cmdOK_})
        button->setAutoDefault(false);
    cmdOK_->setDefault(true); // Enter closes the box
    // reject ends in the overridden done, so OK fades the box like the other ways of closing.
    connect(cmdOK_, &QPushButton::clicked, this, &QDialog::reject);
    connect(command1_, &QPushButton::clicked, this, [this] {
        if (showHelp_)
            showHelp_();
    });
    connect(moreProducts_, &QPushButton::clicked, this, [] { ComBas::openDocument(makerPage); });
}

frmAbout::~frmAbout() = default;

void frmAbout::showModal(std::function<void()> showHelp, QWidget* parent)
{
    frmAbout box(std::move(showHelp), parent);
    // Must come before the question, which takes its title and version text from what load sets.
    box.load();
    const modal::Question question{QStringLiteral("about"),
                                   box.windowTitle(),
                                   box.lblVersion_->text(),
                                   {box.cmdOK_->text()},
                                   0};
    if (modal::answer(question)) {
        box.done(Rejected);
        return;
    }
    ComBas::execDialog(box);
}

void frmAbout::load()
{
    setWindowTitle(ComBas::rtfToPlain(ComBas::resText(kTitle)));
    command1_->setText(ComBas::rtfToPlain(ComBas::resText(kHelp)));
    moreProducts_->setText(ComBas::rtfToPlain(ComBas::resText(kMoreProducts)));
    lblProductName_->setText(program::productName());
    lblVersion_->setText(program::versionCaption());
    // The label shrinks to its text first, because its right edge is then aligned with that of the
    // product name. At 96 dpi that edge is 8 + 383 = 391, so a version text 100 pixels wide starts
    // at 291.
    lblVersion_->adjustSize();
    const int right = lblProductName_->x() + lblProductName_->width();
    lblVersion_->move(right - lblVersion_->width(),
                      lblProductName_->y() + lblProductName_->height());
}

void frmAbout::done(int result)
{
    // done can be called again for a box that is already closing; the flag limits the fade to the
    // first call.
    if (!closed_) {
        closed_ = true;
        modSpecialEffects::fadeForm(this, false);
    }
    QDialog::done(result);
}

void frmAbout::underline(QLabel* link)
{
    for (QLabel* label : std::as_const(links_)) {
        QFont f = label->font();
        // Sets and clears in one pass, so at most one link is underlined; nullptr clears them all.
        f.setUnderline(label == link);
        label->setFont(f);
    }
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        QLabel* link = qobject_cast<QLabel*>(watched);
        if (link && links_.contains(link)) {
            underline(link);
            return true; // not on to the box, whose free surface takes the underline away
        }
        if (watched == this || watched == picture6_)
            underline(nullptr);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (auto* link = qobject_cast<QLabel*>(watched); link && links_.contains(link)) {
            const QString target = link->text();
            // A text with @ is taken for a mail address and needs the mailto: scheme; the page
            // link is opened as it stands.
            ComBas::openDocument(target.contains(u'@') ? QStringLiteral("mailto:") + target
                                                       : target);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the main window's information item ----

void frmZorv::showAbout()
{
    // Help runs as a task of the main window, so the box needs no knowledge of how it is opened.
    frmAbout::showModal([this] { taskCom(taskShowHelp); }, this);
}
