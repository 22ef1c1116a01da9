// The main window's Load handler: the program's start-up.

#include "mainwindow/frmzorv.h"
#include "platform/ui/keyboardfocus.h"

#include "diagram/model/colortable.h"
#include "engine/modparser.h"
#include "engine/startsettings.h"
#include "internet/feedback.h"
#include "internet/updatecheck.h"
#include "mainwindow/entryfields.h"
#include "mainwindow/statbar.h"
#include "mainwindow/version.h"
#include "platform/core/keystate.h"
#include "platform/core/programfolder.h"
#include "platform/core/runtime.h"
#include "platform/ui/escapepoller.h"
#include "worksheet/undostack.h"
#include "services/ui/onscreen.h"
#include "services/blanks.h"
#include "services/numberformat.h"
#include "services/readfailure.h"
#include "services/rtfescape.h"
#include "services/settings.h"
#include "services/stopwatch.h"
#include "services/texts.h"
#include "services/ui/docking.h"
#include "services/ui/fading.h"
#include "services/ui/msgdialog.h"
#include "worksheet/contentfiles.h"
#include "worksheet/worksheeteditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>

#include <algorithm>
#include <cmath>

using mainwindow::entryFlag;
using mainwindow::entryIs;
using mainwindow::entryNumber;

namespace {

const QString firstStartMarker = QStringLiteral("$%$FIRST_START$%$");
constexpr int kTextAskUpdates = 2511, kTextGreeting = 3978;
constexpr int kStyleQuestion = 152, kStyleInformation = 102, kStyleWarning = 154;
constexpr int kTextContentCaption = 1361, kTextAutosaveDamaged = 3407,
              kTextAutosaveUnreadable = 3408, kTextAutosaveStopped = 3478;
// A smaller autosave is read in well under a fifth of a second.
constexpr qint64 kReadInStepsBytes = qint64(4) << 20;

QString signature()
{
    return QStringLiteral("Your Zorvan team at Lumetra");
}

// A whole number of an entry 50 field, or nothing when it is not numeric.
std::optional<int> placementField(const QStringList& fields, int index)
{
    const double value = mainwindow::numberOf(fields.value(index), NAN);
    if (!std::isfinite(value) || std::abs(value) > 1e7)
        return std::nullopt;
    return int(std::lround(value));
}

// Moves a damaged file out of the way of the next write; the name it has afterwards.
QString keepAside(const QString& path)
{
    const QString kept = ComBas::keepAsideName(path);
    return QFile::rename(path, kept) ? kept : path;
}

void showContentMessage(const QString& text)
{
    ComBas::showMsg(text, QStringLiteral("OO"), {}, {}, ComBas::resText(kTextContentCaption), 0,
                    QStringLiteral("0"), kStyleWarning);
}

// True when the text holds no character but white space; it is not copied for it.
bool onlyWhiteSpace(const QTextDocument& doc)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        if (!std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace(); }))
            return false;
    }
    return true;
}

QString shownPath(const QString& path)
{
    return ComBas::rtfEscape(QDir::toNativeSeparators(path));
}

} // namespace

void frmZorv::showForTyping(std::function<void()> loadNow)
{
    loadNow_ = std::move(loadNow);
    restorePlacement();
    modSpecialEffects::setWindowAlpha(this, 0);
    standsClear_ = true;
    show();
    txtF_->setFocus();
    keyboardfocus::ask(this);
}

void frmZorv::load()
{
    loadBegun_ = true;
    loadNow_ = nullptr;
    loading_ = true;
    startTime_ = rt::now();
    modSpecialEffects::effectsOn = entryFlag(40, 20, 1);
    modDocking::dockForm(this);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    modParser::initParser(*state_, 8);
    ComBas::ensurePath(programfolder::tempPath(), true, true);
    qint32 colors = 1000;
    modPlot::chooseColorTable(*state_, QStringLiteral("1"), colors, QStringLiteral("0"), nullptr);
    diagForms_.assign(1, nullptr);
    editorForms_.assign(1, nullptr);
    ComBas::stopWatch().Calibrieren();
    ComBas::stopWatch().Start();
    menus_->toolButton(MainMenus::GermanButton)->setChecked(ComBas::langOffset == 0);
    menus_->toolButton(MainMenus::EnglishButton)->setChecked(ComBas::langOffset != 0);
    state_->unitTable().buildUnitTable();

    const startsettings::Read settings = startsettings::readEvaluationSettings(*state_);
    setAngleMode(settings.degrees);
    reportUserConsts(settings.constants);
    menus_->pkViewMenu->setChecked(true);
    buildMenus();
    buildMenus();
    setToolbarImages();
    for (QAction* item : {menus_->pkCut, menus_->pkCopy, menus_->pkPaste})
        item->setEnabled(false);
    restorePlacement();
    recordPlacement(); // tool windows placed from here on are not carried by the restore
    // The font first: the worksheet then comes in with it and is laid out once, not again
    // for the font (a line of megabytes takes seconds to lay out).
    taskCom(taskRefreshEditorFont);
    restoreContent();
    taskCom(taskRefreshEditorFont);
    tlbC();
    timer2Timer();
    restoreViews();
    recordPlacement();
    tlbM_->update();
    rehighlightAll();

    standsClear_ = false;
    modSpecialEffects::fadeForm(this, true);
    // Framed now: a docked keypad placed against the unframed window goes flush again.
    if (frmKeyBoard* pad = keypad(); pad && ComBas::dockedFlags().keypadDocked)
        ComBas::snapToMainWindow(true, pad, ComBas::dockedFlags().keypadDocked);
    swapUpdater();
    if (!endRequested_)
        askUpdates();
    QGuiApplication::restoreOverrideCursor();
    undoHistory().undoEnabled = true;
    undoHistory().change(*txtF_);
    askFeedback();
    QCoreApplication::processEvents();
    txtF_->setFocus();
    EvaluationGuard::endStartupTyping(txtF_);
    connectAutosave();
    loading_ = false;
    if (endRequested_ && sheetRestored_) {
        // The end came behind a question, with the sheet whole: the keys typed over the question
        // stand in it as typed, unevaluated, and it is saved; untouched, the file stays as it is.
        if (const QString typed = EvaluationGuard::takeTypedText(txtF_); !typed.isEmpty()) {
            autosaveNotLoaded_ = false;
            txtF_->typeUnevaluated(typed);
        }
    }
    if (closeAtLoad_ && !endRequested_) {
        // Closed at the start-up picture: what was typed there stands in the sheet as typed.
        if (const QString typed = EvaluationGuard::takeTypedText(txtF_); !typed.isEmpty())
            txtF_->typeUnevaluated(typed);
    }
    if (endRequested_ || closeAtLoad_)
        CMD_Click(0);
}

void frmZorv::restorePlacement()
{
    const QString entry = ComBas::trimBlanks(ComBas::readSetting(50));
    if (entry.isEmpty())
        return;
    const QStringList fields = entry.split(u';');
    // A window ended minimized starts normal at its place: started minimized, its tool windows
    // would stand alone on the screen.
    if (const auto state = placementField(fields, 0); state && *state == 2)
        setWindowState(Qt::WindowMaximized);
    if (isMaximized())
        return; // such a window keeps its design placement as its normal one
    const double tpp = twipsPerPixel();
    const auto pixels = [tpp](double twips) { return int(std::lround(twips / tpp)); };
    QRectF p = placementTwips();
    if (const auto top = placementField(fields, 2))
        p.moveTop(*top);
    if (const auto left = placementField(fields, 1))
        p.moveLeft(*left);
    if (const auto width = placementField(fields, 3); width && *width > 0)
        p.setWidth(*width);
    if (const auto height = placementField(fields, 4); height && *height > 0)
        p.setHeight(*height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const double screenWidth = screen->geometry().width() * tpp;
        const double screenHeight = screen->geometry().height() * tpp;
        if (p.left() < 0)
            p.moveLeft(0);
        if (p.left() > screenWidth - p.width() / 2)
            p.moveLeft(screenWidth - p.width());
        if (p.top() < 0)
            p.moveTop(0);
        if (p.top() > screenHeight - p.height() / 2)
            p.moveTop(screenHeight - p.height());
    }
    resize(pixels(p.width()), pixels(p.height()));
    move(pixels(p.left()), pixels(p.top()));
    ComBas::keepOnScreen(this);
}

// The placement the follower of the tool windows compares against.
void frmZorv::recordPlacement()
{
    const QRectF placement = placementTwips();
    lastLeft = std::lround(placement.left());
    lastTop = std::lround(placement.top());
    lastWidth = std::lround(placement.width());
    lastHeight = std::lround(placement.height());
}

// The first-start content in the language of the interface: files/ZORV_default.TMP in German,
// files/ZORV_default_en.TMP in English (the German one when that is missing).
QString frmZorv::welcomeSheetPath()
{
    const QString german = programfolder::filesPath() + QStringLiteral("/ZORV_default.TMP");
    const QString english = programfolder::filesPath() + QStringLiteral("/ZORV_default_en.TMP");
    return ComBas::langOffset != 0 && QFileInfo::exists(english) ? english : german;
}

void frmZorv::restoreContent()
{
    if (!entryIs(6, u"X")) {
        CMD_Click(2);
        return;
    }
    loadAutosave();
    sheetRestored_ = !autosaveNotLoaded_; // what is typed over a question later is written with it
    if (txtF_->document()->characterCount() > contentfiles::kStepCharacters) {
        // An end request that came while a large text came in is taken before the text is laid
        // out to place the caret (a line of megabytes takes seconds).
        const EvaluationGuard guard;
        (void)keystate::escapePoller().escapePressed();
    }
    const QString start =
        ComBas::trimBlanks(txtF_->document()->firstBlock().text()).left(firstStartMarker.size());
    if (start.compare(firstStartMarker, Qt::CaseInsensitive) == 0) {
        adoptDesktopLanguage();
        const contentfiles::ContentRead example =
            contentfiles::readContentFile(welcomeSheetPath(), contentfiles::FileForm::RichText);
        showContent(example.ok ? example.text : QString());
        if (onlyWhiteSpace(*txtF_->document()))
            CMD_Click(2);
        caretToEnd();
        saveContent();
        firstStartInit();
        return;
    }
    if (onlyWhiteSpace(*txtF_->document()))
        CMD_Click(2);
    caretToEnd();
}

// The sheet opens where the next formula goes: on the first of the empty lines behind its last
// text, not in front of its first line. When no empty line follows, the caret stands behind
// that text and the first key typed there opens a line of its own: the sheet stays as saved.
void frmZorv::caretToEnd()
{
    const auto blank = [](const QTextBlock& block) { return block.text().trimmed().isEmpty(); };
    QTextBlock line = txtF_->document()->lastBlock();
    while (blank(line) && line.previous().isValid() && blank(line.previous()))
        line = line.previous();
    QTextCursor caret(txtF_->document());
    caret.setPosition(blank(line) ? line.position() : line.position() + line.length() - 1);
    txtF_->setTextCursor(caret);
    if (!blank(line))
        txtF_->openLineOnTyping();
    txtF_->selChange();
}

void frmZorv::loadAutosave()
{
    const QString path = autosavePath();
    if (endRequested_) { // the program ends before the worksheet could be shown
        autosaveNotLoaded_ = true;
        return;
    }
    // Escape and an end request stop the read as they stop the load of the text that follows.
    contentfiles::ContentRead read;
    if (QFileInfo(path).size() > kReadInStepsBytes) {
        const EvaluationGuard guard;
        keystate::EscapePoller& escape = keystate::escapePoller();
        read = contentfiles::readContentFile(path, contentfiles::FileForm::RichText,
                                             [&escape](qint64, qint64) {
                                                 return !escape.escapePressed();
                                             });
    } else {
        read = contentfiles::readContentFile(path, contentfiles::FileForm::RichText);
    }
    // A file that was not read whole, or whose read or load Escape stopped, is kept, so that the
    // next autosave cannot overwrite it. A read or load that an end request stopped leaves the
    // file where it is, and nothing is written over it.
    const bool loaded = read.ok && loadContent(read.text);
    const bool stopped = read.stopped || (read.ok && !loaded);
    if (stopped && modal::programEnding()) {
        autosaveNotLoaded_ = true;
    } else if (stopped) {
        showContentMessage(
            ComBas::resText(kTextAutosaveStopped, {shownPath(path), shownPath(keepAside(path))}));
    } else if (read.ok && read.partial) {
        showContentMessage(
            ComBas::resText(kTextAutosaveDamaged, {shownPath(path), shownPath(keepAside(path))}));
    } else if (!read.ok && !read.missing) {
        showContentMessage(ComBas::resText(
            kTextAutosaveUnreadable,
            {shownPath(path), ComBas::rtfEscape(read.error), shownPath(keepAside(path))}));
    }
}

void frmZorv::firstStartInit()
{
    const QString firstStart = rt::dateTimeText(rt::now());
    const QString statistics[] = {QStringLiteral("255"), QStringLiteral("0"), QStringLiteral("0"),
                                  QStringLiteral("0"), firstStart};
    for (int field = 0; field < 5; ++field)
        mainwindow::writeEntryField(59, field, statistics[field]);
    mainwindow::writeEntryField(66, 0, QString());
    modSpecialEffects::effectsOn = false;
    mainwindow::writeEntryField(40, 20, QStringLiteral("0"));
    ComBas::writeSetting(6, QStringLiteral("X"));
    const QString title = program::title();
    // In the language the first start chose.
    const QString body =
        ComBas::resText(kTextGreeting, QStringList{title, program::productName(), signature()});
    ComBas::showMsg(body, QStringLiteral("OO"), {}, {}, title, 0, QStringLiteral("0"),
                    kStyleInformation);
}

void frmZorv::restoreViews()
{
    MainMenus& m = *menus_;
    m.pkViewIA->setChecked(entryFlag(53, 0, 0));
    if (m.pkViewIA->isChecked()) {
        loadKeypad();
        m.toolButton(MainMenus::KeypadButton)->setChecked(true);
    }
    m.pkViewStat->setChecked(entryFlag(53, 1, 0));
    statBar_->setVisible(m.pkViewStat->isChecked());
    m.pkViewSymb->setChecked(entryFlag(53, 2, 0));
    tlbM_->setVisible(m.pkViewSymb->isChecked());
    m.pkOnTop->setChecked(entryFlag(53, 3, 0));
    if (m.pkOnTop->isChecked())
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m.pkViewAD->setChecked(entryFlag(53, 15, 0));
    const double tpp = twipsPerPixel();
    const std::tuple<QAction*, QWidget*, int, int> panels[] = {{m.pkViewIH, picHelp_, 18, 9},
                                                               {m.pkViewIF, picFun_, 19, 10}};
    for (const auto& [item, panel, viewField, heightField] : panels) {
        item->setChecked(entryFlag(53, viewField, -1));
        panel->setVisible(item->isChecked());
        const double height = entryNumber(40, heightField, panel->height() * tpp);
        if (height > 0 && height < 1e6)
            panel->resize(panel->width(), int(std::lround(height / tpp)));
    }
    formulaChosenHeight_ = picFun_->height();
    m.mnuViewLineNo->setChecked(entryFlag(53, 20, 0));
    for (int g = MainMenus::firstGroup; g <= MainMenus::lastGroup; ++g)
        m.pkVIAV[g]->setChecked(entryFlag(53, g + 4, 0));
    if (frmKeyBoard* pad = keypad()) {
        pad->taskCom(frmKeyBoard::taskRestorePosition);
        pad->taskCom(frmKeyBoard::taskLayout);
    }
    tlbC(); // the menu bar's twins take the restored ticks
    formResize();
}

void frmZorv::swapUpdater()
{
    const QString folder = programfolder::path();
    const QString fresh = folder + QStringLiteral("/lx_update1");
    if (!QFile::exists(fresh))
        return;
    QFile::remove(folder + QStringLiteral("/lx_update"));
    QCoreApplication::processEvents();
    QFile::rename(fresh, folder + QStringLiteral("/lx_update"));
}

void frmZorv::askUpdates()
{
    if (entryIs(7, u"F")) {
        const int answer = ComBas::showMsg(ComBas::resText(kTextAskUpdates), QStringLiteral("JJ"),
                                           QStringLiteral("NN"), {}, windowTitle(), 1,
                                           QStringLiteral("0"), kStyleQuestion);
        ComBas::writeSetting(7, answer == 0 ? QStringLiteral("X") : QString());
    }
    if (entryIs(7, u"X"))
        ComBas::checkForUpdate(true);
}

void frmZorv::askFeedback()
{
    const double runs = entryNumber(59, 1, 0);
    if (runs != 10 && runs != 100 && runs != 1000)
        return;
    const QString title = program::title();
    const QString address = ComBas::feedbackMailAddress();
    const QString body =
        QStringLiteral("We are glad, that you are using \\b\\cf1 ") + title +
        QStringLiteral("\\b0\\cf0  now for a certain time. To improve \\b\\cf1 ") + title +
        QStringLiteral("\\b0\\cf0  more and more, it would be very helpful to get a feedback from "
                       "you. Do you want to send us a feedback now? \\par\\par (You can send the "
                       "feedback also later, just use the command \\i Feedback \\i0 in the \\i "
                       "Help \\i0 menu or mail to \\cf1\\ul ") +
        address + QStringLiteral("\\cf0\\ul0) \\par\\par Thanks and best regards, \\par ") +
        signature();
    const int answer = ComBas::showMsg(
        body, QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Copy email"),
        QStringLiteral("Post Feedback"), 2, QStringLiteral("0"), kStyleInformation);
    if (answer == 0) {
        mnuHelpI_Click(10);
    } else if (answer == 2) {
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(address);
    }
}

void frmZorv::loadKeypad()
{
    if (keypad())
        return;
    keypad_ = new frmKeyBoard(*this, this);
    keypad_->load();
}
