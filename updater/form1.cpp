/*
 * Carries out one update in a small window: it waits for the main program to end, tests the
 * connection, downloads the installer, runs it and offers to start the program again. load() reads
 * the order and starts a short timer, whose timeout runs the whole sequence in runUpdate(). The
 * long steps wait with events running, so a close request can arrive in the middle; closeEvent
 * tells by installing_ and by the visible cancel box what it may do. Failures are put to the user,
 * and the sequence is left through end().
 */
#include "updater/form1.h"

#include "updater/download.h"
#include "updater/ftpprobe.h"
#include "updater/installerrun.h"
#include "updater/instancelock.h"
#include "updater/messagebox.h"

#include "platform/ui/replywait.h"

#include "resources/texttable.h"
#include "services/texts.h"
#include "services/ui/qtlanguage.h"
#include "services/ui/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QLinearGradient>
#include <QLockFile>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <cstring>

namespace {

// Numbers of the texts without the language offset; resText adds it, so an order with offset 3000
// turns 1200 into 4200.
constexpr int kTextNoOrder = 1200;
constexpr int kTextInstances = 1201;
constexpr int kTextConnecting = 1202;
constexpr int kTextLoading = 1203;
constexpr int kTextInstalling = 1204;
constexpr int kTextInstalled = 1205;
constexpr int kTextRestart = 1206;
constexpr int kTextDownloadFailed = 1207;
constexpr int kTextCloseInstances = 1208;
constexpr int kTextNoConnection = 1209;
constexpr int kTextTryAgain = 1210;
constexpr int kTextReceived = 1211;
constexpr int kTextInstallFailed = 1212;
constexpr int kTextNotSetUp = 1213;
constexpr int kTextRedirectRefused = 1214;
constexpr int kTextChecksumMismatch = 1220;
constexpr int kTextAlreadyRunning = 1221;
constexpr int kTextFolderNotWritable = 1222;
// The message boxes' buttons, with their letters.
constexpr int kTextYes = 1215, kTextNo = 1216, kTextRetry = 1217, kTextCancel = 1218,
              kTextOk = 1219;

constexpr int kTimerMs = 300;
constexpr int kRetryPauseMs = 5000;
constexpr int kNameLength = 15;

const QString kDesignCaption = QStringLiteral("Update-Assistent");
const QString kProgramTitle = QStringLiteral("lx_update");

// These fixed names identify the buttons, and buttonCaptions supplies what is shown. The order
// matters: callers take answer 0, the first button, as the wish to go on.
const QStringList kOk = {QStringLiteral("OK")};
const QStringList kRetryCancel = {QStringLiteral("Retry"), QStringLiteral("Cancel")};
const QStringList kYesNo = {QStringLiteral("Yes"), QStringLiteral("No")};

QFont designFont(const QString& family, double points, bool bold = false, bool italic = false)
{
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

} // namespace

Form1::Form1(Environment environment, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      env_(std::move(environment))
{
    const auto px = [this](double twips) { return ComBas::toPixels(twips, this); };
    setWindowTitle(kDesignCaption);
    setFixedSize(px(6795), px(4110));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    const auto label = [&](const QString& text, const QFont& f, int left, int top, int width,
                           int height) {
        auto* l = new QLabel(text, this);
        l->setFont(f);
        l->setTextFormat(Qt::PlainText);
        // A width of 0 spans the window with equal margins: left 135 gives 6795 - 270 = 6525
        // twips, which needs the window's size to be set already. A height of 0 takes the label's
        // size hint, which depends on the font set above.
        l->setGeometry(px(left), px(top), width > 0 ? px(width) : this->width() - px(left) * 2,
                       height > 0 ? px(height) : l->sizeHint().height());
        return l;
    };
    lblVersion = label(QStringLiteral("Version"), designFont(QStringLiteral("Arial"), 12, true), 3300,
                       1935, 3000, 285);
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVersion->setStyleSheet(QStringLiteral("color: white"));
    lblProductName = label(QStringLiteral("Zorvan Pro"), designFont(QStringLiteral("Arial Black"), 32.25),
                           270, 1170, 6045, 900);
    lblProductName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1 = label(QStringLiteral("..."), designFont(QStringLiteral("Arial"), 9.75, false, true), 330,
                   225, 0, 0);
    Label6 = label(kDesignCaption, designFont(QStringLiteral("Trebuchet MS"), 15.75, true, true), 240,
                   1995, 3600, 0);
    Label6->setStyleSheet(QStringLiteral("color: white"));
    Label2 = label({}, designFont(QStringLiteral("MS Sans Serif"), 9.75), 135, 2715, 0, 0);
    Label3 = label({}, designFont(QStringLiteral("MS Sans Serif"), 8.25), 135, 3045, 0, 0);
    progBar = new QProgressBar(this);
    progBar->setRange(0, 100);
    progBar->setTextVisible(false);
    progBar->setGeometry(px(105), px(3300), px(3825), px(300));
    progBar->hide();
    // A standard button: its text follows the language of the message boxes.
    cancelBox_ = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    cmdCancel = cancelBox_->button(QDialogButtonBox::Cancel);
    cancelBox_->setGeometry(px(4065), px(3225), px(1335), px(450));
    cancelBox_->hide();
    // showCancel gives the button the focus, so Escape arrives there and not at the window.
    cmdCancel->installEventFilter(this);

    // The start is put off until the event loop runs, and a single shot keeps the timer from
    // entering runUpdate again while it waits with events running.
    tmrU_.setInterval(kTimerMs);
    tmrU_.setSingleShot(true);
    connect(&tmrU_, &QTimer::timeout, this, &Form1::runUpdate);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

Form1::~Form1() = default;

void Form1::paintEvent(QPaintEvent* event)
{
    // The banner: a light band behind the product name and a dark one behind the title.
    QPainter painter(this);
    const auto px = [this](double twips) { return ComBas::toPixels(twips, this); };
    QLinearGradient light(0, 0, 0, px(1900));
    light.setColorAt(0, QColor(0xF4, 0xF7, 0xFC));
    light.setColorAt(1, QColor(0xC9, 0xD7, 0xEE));
    painter.fillRect(0, 0, width(), px(1900), light);
    QLinearGradient dark(0, 0, width(), 0);
    dark.setColorAt(0, QColor(0x1B, 0x3A, 0x6B));
    dark.setColorAt(1, QColor(0x2F, 0x5F, 0xA8));
    painter.fillRect(0, px(1900), width(), px(520), dark);
    QWidget::paintEvent(event);
}

QStringList Form1::buttonCaptions(const QStringList& buttons) const
{
    static const std::pair<const char*, int> texts[] = {
        {"Yes", kTextYes}, {"No", kTextNo}, {"Retry", kTextRetry}, {"Cancel", kTextCancel},
        {"OK", kTextOk}};
    QStringList captions;
    for (const QString& name : buttons) {
        QString caption = name;
        for (const auto& [known, id] : texts)
            if (name == QLatin1String(known) && !resText(id).isEmpty())
                caption = resText(id);
        captions.append(caption);
    }
    return captions;
}

int Form1::ask(const QString& text, const QString& title, const QStringList& buttons, bool onTop)
{
    return updater::ask(this, text, title, buttons, buttonCaptions(buttons), onTop);
}

QString Form1::resText(int id, const QString& value1, const QString& value2) const
{
    return ComBas::fillText(texttable::text(id + textOffset_), {value1, value2});
}

void Form1::load(const QString& commandLine)
{
    raise();
    QCoreApplication::processEvents();
    raise();
    order_ = updater::parseOrder(commandLine);
    // A missing order is not reported here: the timer starts all the same, and runUpdate shows the
    // message and ends.
    if (order_) {
        lblVersion->setText(QStringLiteral("Version  ") + order_->version);
        lblProductName->setText(order_->productName);
        Label1->setText(order_->userName);
        textOffset_ = order_->textOffset;
        setWindowTitle(order_->productName + QStringLiteral(" - ") + kDesignCaption);
    }
    // The buttons of the message boxes speak the assistant's language, as in the main program.
    ComBas::followLanguageInQtDialogs(textOffset_ == 0);
    tmrU_.start();
}

void Form1::showStep(QLabel* label, const QString& text)
{
    label->setText(text);
    // Paints at once, since the step that follows may not return to the event loop for a while.
    label->repaint();
}

// Leaves the sequence for good. By now installing_ must be false and the cancel box hidden, or
// closeEvent would ignore the close.
void Form1::end()
{
    ended_ = true;
    lock_.reset(); // an installer still running holds the folder's lock until it ends
    close();
}

void Form1::runUpdate()
{
    show();
    tmrU_.stop();
    // Drawn once and kept for later attempts. downloadChecked insists on a path that does not
    // exist yet, which holds for a retry because it removes the file of a failed attempt.
    if (installerPath_.isEmpty())
        installerPath_ = env_.programFolder + u'/' + updater::randomName(kNameLength)
                         + QStringLiteral(".exe");
    if (!order_) {
        ask(resText(kTextNoOrder), windowTitle(), kOk);
        return end();
    }
    if (env_.servers.webHost.isEmpty()) { // nothing is contacted
        ask(resText(kTextNotSetUp), windowTitle(), kOk);
        return end();
    }
    // One assistant at a time works on the program folder.
    if (!lock_)
        lock_ = std::make_unique<updater::AssistantLock>(env_.programFolder);
    if (!lock_->held()) {
        // Above the other assistant's window, which may have the focus.
        if (const int failure = lock_->failure())
            ask(resText(kTextFolderNotWritable, QDir::toNativeSeparators(env_.programFolder),
                        QString::fromLocal8Bit(std::strerror(failure))),
                windowTitle(), kOk, true);
        else
            ask(resText(kTextAlreadyRunning), windowTitle(), kOk, true);
        return end();
    }
    for (;;) {
        // A repeated attempt starts from here, because the user may have opened the main program
        // again while the question was showing.
        if (!mainProgramEnded())
            return end();
        raise();
        showStep(Label2, resText(kTextConnecting));
        if (!probeConnection())
            return end();
        const Fetched fetched = download();
        if (fetched == Fetched::Ok)
            break;
        if (fetched == Fetched::Canceled)
            return end();
        if (fetched == Fetched::Mismatch) { // the same file again would not match either
            ask(resText(kTextChecksumMismatch), windowTitle(), kOk);
            return end();
        }
        if (ask(resText(kTextDownloadFailed), windowTitle(), kRetryCancel) != 0)
            return end();
    }
    const Outcome outcome = install();
    // The application is quitting while the installer works, so no question is asked.
    if (outcome == Outcome::StillRunning)
        return end();
    // The question follows a failed installation too, with another text; Yes starts the main
    // program in both cases.
    const bool restart =
        ask(resText(outcome == Outcome::Installed ? kTextRestart : kTextInstallFailed),
                     kProgramTitle, kYesNo)
        == 0;
    if (restart) {
        QCoreApplication::processEvents();
        if (env_.startProgram)
            env_.startProgram(env_.mainProgram, env_.programFolder);
    }
    end();
}

bool Form1::mainProgramEnded()
{
    showStep(Label2, resText(kTextInstances));
    for (;;) {
        // The main program is taken as ended when its instance lock can be had. The lock is a
        // local object, released on return, so that it does not stand in the way when the program
        // is started again.
        QLockFile lock(updater::instanceLockPath(env_.programFolder));
        // With a stale time of 0, age alone does not free the lock: a program left open for days
        // still counts as running.
        lock.setStaleLockTime(0);
        if (lock.tryLock(0))
            return true;
        if (ask(resText(kTextCloseInstances, order_->productName), windowTitle(),
                         kRetryCancel)
            != 0)
            return false;
    }
}

bool Form1::probeConnection()
{
    const updater::Servers& s = env_.servers;
    for (;;) {
        // The login runs while the window repaints; Cancel, Escape or the close box end it.
        std::optional<updater::FtpLogin> login(std::in_place, s.ftpHost, s.ftpPort, s.ftpUser,
                                               s.ftpPassword);
        showCancel(true);
        const replywait::Outcome outcome =
            replywait::waitUntil([&login] { return login->poll(); }, cmdCancel);
        showCancel(false);
        if (outcome != replywait::Outcome::Finished)
            return false;
        const int code = login->result();
        // The login object is destroyed before the question and the pause; a retry makes a new
        // one.
        login.reset();
        if (code == 0)
            return true;
        // The code is shown to the user. The closing parenthesis is appended here, so the text
        // before it has to bring the opening one.
        const QString text = resText(kTextNoConnection) + QString::number(code)
                             + QStringLiteral(")\n\n") + resText(kTextTryAgain);
        if (ask(text, windowTitle(), kRetryCancel) != 0)
            return false;
        QCoreApplication::processEvents();
        if (env_.pause)
            env_.pause(kRetryPauseMs);
    }
}

// The visible box doubles as the sign that a cancellable wait is running: closeEvent and
// eventFilter look at it. It must be hidden once the wait is over, or a close would click Cancel
// with nothing left to cancel.
void Form1::showCancel(bool shown)
{
    cancelBox_->setVisible(shown);
    if (shown)
        cmdCancel->setFocus();
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    // Escape answers as Cancel does while a wait shows it.
    if (watched == cmdCancel && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && cancelBox_->isVisible()) {
        cmdCancel->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::closeEvent(QCloseEvent* event)
{
    if (installing_) {
        // Closing now would leave the installation half-done: the assistant waits for the
        // installer and then ends by itself.
        event->ignore();
        return;
    }
    if (cancelBox_->isVisible()) {
        // A wait that can be cancelled ends as Cancel ends it, and the assistant with it.
        event->ignore();
        // The click ends the wait as canceled; the waiting step then returns to runUpdate, which
        // calls end() and so closes the window.
        cmdCancel->click();
        return;
    }
    // Before the update has begun (or once it is over) the window simply closes; the update
    // does not start behind it.
    tmrU_.stop();
    ended_ = true;
    QWidget::closeEvent(event);
}

void Form1::onProgress(qint64 progress, qint64 progressMax)
{
    // Counts are shown in thousands of bytes: 2500000 of 10000000 reads 2500 and 10000 and sets
    // the bar to 25. A maximum of 0 means an unknown length, and the bar then stays where it was.
    showStep(Label3, resText(kTextReceived, QString::number(progress / 1000),
                             QString::number(progressMax / 1000)));
    if (progressMax != 0)
        progBar->setValue(int(double(progress) / double(progressMax) * 100));
}

Form1::Fetched Form1::download()
{
    showStep(Label2, resText(kTextLoading, env_.servers.webHost.host()));
    progBar->setValue(0);
    progBar->show();
    showCancel(true);
    const updater::Download got = updater::downloadChecked(
        network_, updater::installerUrl(env_.servers.webHost, order_->updateNumber),
        installerPath_, [this](qint64 received, qint64 total) { onProgress(received, total); },
        env_.downloadLimits, cmdCancel);
    progBar->hide();
    showCancel(false);
    // Asked first: a canceled download is not ok either, but must not lead to the question about
    // another attempt.
    if (got.canceled)
        return Fetched::Canceled;
    // Scheme, host and port remain in the message; path, query and user data are cut away. The
    // refusal then counts as a failed download, so the question about a retry follows.
    if (!got.refusedRedirect.isEmpty())
        ask(resText(kTextRedirectRefused,
                    got.refusedRedirect.adjusted(QUrl::RemovePath | QUrl::RemoveQuery
                                                 | QUrl::RemoveUserInfo)
                        .toString()),
            windowTitle(), kOk);
    if (got.checksumMismatch) {
        showStep(Label3, {});
        return Fetched::Mismatch;
    }
    return got.ok ? Fetched::Ok : Fetched::Failed;
}

Form1::Outcome Form1::install()
{
    raise();
    showStep(Label3, {});
    showStep(Label2, resText(kTextInstalling));
    bool installed = false;
    // The download creates the file readable and writable for its owner; the right to run it is
    // added here, after the checksum has matched. If that fails, the installation counts as
    // failed.
    if (QFile::setPermissions(installerPath_, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ExeOwner)) {
        // The installer must never be stopped half-way: it runs on its own (see
        // prepareInstaller), and its process object is not owned by the window, whose end
        // would kill it.
        auto* installer = new QProcess;
        // Passes on the lock's descriptor, or -1 without a lock, so that the folder stays locked
        // while an installer outlives this window.
        updater::prepareInstaller(*installer, installerPath_, env_.programFolder,
                                  lock_ ? lock_->descriptor() : -1);
        QEventLoop loop;
        connect(installer, &QProcess::finished, &loop, &QEventLoop::quit);
        // QProcess does not emit finished for a program that could not be started, so this error
        // has to end the loop; after a crash finished does come.
        connect(installer, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                loop.quit();
        });
        // Set before the start: from here to the end of the loop a close request is ignored.
        installing_ = true;
        installer->start();
        // A start can fail within start() itself. The quit would then come before the loop runs
        // and have no effect, and exec would wait without end.
        if (installer->state() != QProcess::NotRunning)
            loop.exec();
        installing_ = false;
        if (installer->state() != QProcess::NotRunning) {
            // The loop ended with the application: the installer goes on alone, and its file
            // stays for it. Its process object is left behind on purpose.
            installer->disconnect();
            return Outcome::StillRunning;
        }
        // A crash and an exit code other than 0 both count as a failed installation.
        installed = installer->error() != QProcess::FailedToStart
                    && installer->exitStatus() == QProcess::NormalExit
                    && installer->exitCode() == 0;
        delete installer;
    }
    QCoreApplication::processEvents();
    // Reached after success and failure alike, with the installer no longer running, so its file
    // can go.
    QFile::remove(installerPath_);
    QCoreApplication::processEvents();
    if (installed)
        showStep(Label2, resText(kTextInstalled));
    return installed ? Outcome::Installed : Outcome::Failed;
}
