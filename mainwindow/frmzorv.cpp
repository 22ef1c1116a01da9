/*
 * Builds the main window around the worksheet editor and ties it to the evaluation state, the
 * menus, the diagram and editor windows and the keypad. The constructor makes the state and its
 * helpers first, because the editor is created on that state, then the controls, then the menus,
 * and finally registers callbacks through which other windows reach this one. User input comes in
 * through editor signals, key events and one shared event filter, and is passed on to the task,
 * button and menu handlers. Changes of panel or window size end in formResize(), and lengths are
 * held in twips wherever they are designed or stored.
 */
#include "mainwindow/frmzorv.h"

#include "platform/ui/displaywatch.h"
#include "platform/ui/sheetwriter.h"

#include "diagram/frmdiag.h"
#include "functions/computation.h"
#include "functions/functionlibrary.h"
#include "functions/statushint.h"
#include "internet/frmtip.h"
#include "internet/updatecheck.h"
#include "mainwindow/diagramwindows.h"
#include "mainwindow/entryfields.h"
#include "mainwindow/formuladisplay.h"
#include "mainwindow/mainpictures.h"
#include "mainwindow/panelsplitter.h"
#include "worksheet/helpbar.h"
#include "mainwindow/statbar.h"
#include "mainwindow/version.h"
#include "platform/core/runtime.h"
#include "services/paths.h"
#include "services/readfailure.h"
#include "services/rtfescape.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/msgdialog.h"
#include "services/ui/rtfplain.h"
#include "services/ui/twips.h"
#include "toolwindows/constantspage.h"
#include "toolwindows/editor.h"
#include "worksheet/dialogmessages.h"
#include "worksheet/helpbar.h"
#include "worksheet/keywords.h"
#include "worksheet/highlighter.h"
#include "worksheet/linenumbergutter.h"
#include "worksheet/undostack.h"
#include "worksheet/worksheeteditor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kTextConstantsUnreadable = 3415, kTextNotFinite = 3416, kTextNotWritten = 3459;
constexpr double kDesignWidth = 7200, kDesignHeight = 6600; // twips, the window
// Twips as well: each use divides by twipsPerPixel(), so at 15 twips a pixel a button becomes 83
// by 21 pixels.
constexpr double kButtonWidth = 1245, kButtonHeight = 315;
constexpr double kFormulaHeight = 375, kDragBarHeight = 30;
constexpr int kHelpLines = 2; // the reason of a message typed over goes whole into the help bar
constexpr double kAdvertTextLeft = 975, kAdvertTextWidth = 4005, kAdvertTextHeight = 495;

// The help bar's text: only whole lines are in sight. The room below the last whole line stays
// empty rather than showing the top of the next line of a long text.
class HelpBarText : public QTextEdit {
public:
    explicit HelpBarText(QWidget* parent) : QTextEdit(parent)
    {
        // The room below the last line has the text's background, not the panel's.
        QPalette colours = palette();
        colours.setColor(QPalette::Window, colours.color(QPalette::Base));
        setPalette(colours);
        setAutoFillBackground(true);
        // A new text or a new wrap can change the line height without a resize of the widget, so
        // the margin is worked out on both occasions.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                this, &HelpBarText::showWholeLines);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class goes first: it lays the document out for the new width, and the measuring
        // afterwards relies on that layout.
        QTextEdit::resizeEvent(event);
        showWholeLines();
    }

private:
    // Turns the part of the height that holds no whole line into a bottom margin, taking the first
    // line's height for all lines. With a room of 50 pixels, a document margin of 4 and lines of
    // 14, (50 - 4) / 14 gives 3 lines, which end at 46, so 4 pixels stay empty. At least one line
    // is counted, and in a bar lower than that the margin is 0.
    void showWholeLines()
    {
        const QTextBlock first = document()->firstBlock();
        const QTextLayout* layout = first.layout();
        // Before the first layout there is no line to measure, and lineAt(0) would be invalid; the
        // margin then stays as it is.
        if (!layout || layout->lineCount() == 0)
            return;
        const double line = layout->lineAt(0).height();
        const double margin = document()->documentMargin();
        const int room = height() - 2 * frameWidth();
        const int lines = std::max(1, int((room - margin) / line));
        const int below = std::max(0, room - int(std::ceil(margin + lines * line)));
        // Setting the margin resizes the viewport, which leads back into this method. The
        // comparison ends that round, and since the room comes from the widget's height and not
        // the viewport's, the second pass finds the same value.
        if (viewportMargins().bottom() != below)
            setViewportMargins(0, 0, 0, below);
    }
};

// Holds the one end-of-program action, shared by all windows and created on first use. It is
// returned by reference so that setProgramEnd() can replace it.
std::function<void()>& programEnd()
{
    static std::function<void()> end = [] { QCoreApplication::exit(0); };
    return end;
}

QLabel* smallLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QFont font(ComBas::substituteFamily(QStringLiteral("Verdana")));
    font.setPointSizeF(6);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

QWidget* bottomPanel(QWidget* parent, const QString& name)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    // A plain child widget does not paint its palette's background by itself; without this the
    // highlight colour set below would not show.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
    panel->setPalette(palette);
    panel->hide();
    return panel;
}

// Progress of the element-wise function loops in the status bar's "hint" panel.
class StatBarHint final : public StatusHint {
public:
    explicit StatBarHint(StatBar* bar) : bar_(bar) {}
    void setHint(const QString& text) override
    {
        if (bar_)
            bar_->setPanelText(QStringLiteral("hint"), text);
    }

private:
    // Becomes null when the status bar is destroyed, so a late hint is dropped instead of reaching
    // a dead widget.
    QPointer<StatBar> bar_;
};

} // namespace

void frmZorv::setClock(std::function<double()> now)
{
    rt::setNowSource(std::move(now));
}

// The state holds plain pointers to the helpers made here, while this window owns them; they have
// to stay alive as long as an evaluation can use them. createControls() must come before the menus
// and the hint object, which take the toolbar and the status bar from it, and registerWindows()
// after the menus, which its callbacks use unchecked.
frmZorv::frmZorv(QWidget* parent)
    : QMainWindow(parent), state_(std::make_unique<EvalState>())
{
    messages_ = std::make_unique<DialogMessages>();
    state_->messages = messages_.get();
    installComputation(*state_);
    // The callback exists before the status bar does, hence the null test. It calls repaint() and
    // not update(), because a running calculation keeps the event loop from painting and the
    // progress would otherwise appear only at the end.
    progress_ = std::make_unique<ProgressText>([this](const QString& text) {
        if (!statBar_)
            return;
        statBar_->setPanelText(QStringLiteral("hint"), text);
        statBar_->repaint();
    });
    state_->progress = progress_.get();
    matrixText_ = std::make_unique<StoreMatrixText>(state_->matrices, progress_.get());
    dataHost_ = std::make_unique<MainDataHost>(*this);
    state_->dataHost = dataHost_.get();
    state_->matrices.setUnknownCommandHandler([](const QString& word) {
        ComBas::showMsg(ComBas::rtfEscape(word), QStringLiteral("OO"), {}, {}, QString(), 0,
                        QStringLiteral("0"), 0);
    });
    diagrams_ = std::make_unique<DiagramWindows>(*this);
    state_->diagrams = diagrams_.get();
    createControls();
    functionHint_ = std::make_unique<StatBarHint>(statBar_);
    builtinFunctions().setStatusHint(functionHint_.get());
    menus_ = std::make_unique<MainMenus>(this, tlbM_);
    connectMenus();
    registerWindows();
    tmrMove_.setInterval(100);
    connect(&tmrMove_, &QTimer::timeout, this, &frmZorv::tmrMoveTimer);
    tmrMove_.start();
    // 65 seconds between ticks; the editor's NextAdvert command calls the same handler directly.
    timer2_.setInterval(65000);
    connect(&timer2_, &QTimer::timeout, this, &frmZorv::timer2Timer);
    timer2_.start();
}

frmZorv::~frmZorv()
{
    // The editor reports its focus loss while the window takes it down.
    txtF_->disconnect(this);
    // Nothing of this window is written after it: no watch, no writer, no end at a lost display.
    if (sheetWriter_) {
        endWatch_.reset();
        displaywatch::setEnd({});
        sheetWriter_.reset();
    }
    // The function library keeps a plain pointer to functionHint_, which is destroyed with the
    // members after this body, so the pointer is withdrawn first.
    builtinFunctions().setStatusHint(nullptr);
    // Cleared before the windows are deleted, so that nothing their destruction sets off finds the
    // diagram helper through the state.
    state_->diagrams = nullptr;
    // Diagram and editor windows are top-level windows of their own; they go with the program.
    for (const QPointer<frmDiag>& window : diagForms_)
        delete window.data();
    // A window that was deleted earlier has left a null pointer in the list, and deleting null
    // does nothing.
    for (const QPointer<frmEditor>& window : editorForms_)
        delete window.data();
    ComBas::AppWindows& app = ComBas::appWindows();
    // The registered callbacks capture this window. They are withdrawn only while it is still the
    // registered one; if another main window has registered since, its entries must stay.
    if (app.mainWindow == this) {
        app.reset();
        frmDiag::host() = {};
        frmOPs::registerPage(9, {});
        frmTip::setUsageSource(nullptr);
    }
}

void frmZorv::createControls()
{
    setObjectName(QStringLiteral("frmZorv"));
    setWindowTitle(program::title());
    setWindowIcon(mainwindow::mainIcon(QStringLiteral("zorvan")));
    const double tpp = twipsPerPixel();
    // At 15 twips a pixel this gives 480 by 440 pixels. It must come before the centring, which
    // subtracts the window's own half size: on an available area of 1920 by 1040 the window goes
    // to (720, 300). Without a primary screen it stays where it is.
    resize(int(std::lround(kDesignWidth / tpp)), int(std::lround(kDesignHeight / tpp)));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    // Without tracking, a widget gets move events only while a button is held, and eventFilter()
    // needs plain moves to clear the hint and the advert.
    client_->setMouseTracking(true);
    client_->installEventFilter(this);
    setCentralWidget(client_);

    // A plain child of the client area, not added with addToolBar(), so QMainWindow's own toolbar
    // layout does not place it.
    tlbM_ = new QToolBar(client_);
    tlbM_->setObjectName(QStringLiteral("tlbM"));
    tlbM_->setIconSize(QSize(16, 16));
    tlbM_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    statBar_ = new StatBar(client_);
    statBar_->setCursor(Qt::PointingHandCursor);
    connect(statBar_, &StatBar::panelClicked, this, &frmZorv::statBarPanelClick);
    connect(statBar_, &StatBar::mouseMovedTo, this, &frmZorv::statBarMouseMove);

    text1_ = new QTextEdit(client_);
    text1_->setObjectName(QStringLiteral("text1"));
    text1_->hide();
    connect(text1_, &QTextEdit::textChanged, this, [this] { showAd(false); });
    txtF_ = new WorksheetEditor(*state_, client_);
    QFont editorFont(ComBas::substituteFamily(QStringLiteral("Arial")));
    editorFont.setPointSize(10);
    txtF_->setFont(editorFont); // until settings entry 48 names a font
    connect(txtF_, &WorksheetEditor::commandRequested, this, &frmZorv::editorCommand);
    // The menus are created only after createControls() has returned, so a signal sent while the
    // controls are still being built is ignored, here and in the copyAvailable handler.
    connect(txtF_, &WorksheetEditor::popupRefresh, this, [this](bool forEditor) {
        if (menus_)
            popupRefr(*txtF_, forEditor);
    });
    connect(txtF_, &WorksheetEditor::mouseMovedOver, this, [this] {
        showAd(false);
        clearHint();
    });
    connect(txtF_, &QPlainTextEdit::copyAvailable, this, [this](bool selection)
    {
        if (!menus_)
            return;
        menus_->pkCut->setEnabled(selection);
        menus_->pkCopy->setEnabled(selection);
        tlbC();
    });
    picLines_ = new LineNumberGutter(txtF_, client_);
    picLines_->hide();

    picHelp_ = bottomPanel(client_, QStringLiteral("picHelp"));
    rTxt_ = new HelpBarText(picHelp_);
    rTxt_->setReadOnly(true);
    rTxt_->setFrameShape(QFrame::NoFrame);
    // A click into the description selects or scrolls; the keys stay with the worksheet.
    rTxt_->setFocusPolicy(Qt::NoFocus);
    picFun_ = bottomPanel(client_, QStringLiteral("picFun"));
    picFunc_ = new QLabel(picFun_);
    picFunc_->setAutoFillBackground(true);
    connectWorksheet();
    picHelp_->resize(picHelp_->width(), helpBarHeightFor(kHelpLines));
    picFun_->resize(picFun_->width(), int(std::lround(kFormulaHeight / tpp)));
    // The formula panel has two heights on record: this chosen one, changed by dragging, and
    // formulaPictureHeight_, which follows the picture and is set to 0 by a drag.
    formulaChosenHeight_ = picFun_->height();
    auto* formulaDisplay = new MainFormulaDisplay(picFun_, picFunc_, this);
    connect(formulaDisplay, &MainFormulaDisplay::pictureSized, this, [this](int height) {
        // Two pixels are added to the picture's height, so 40 becomes 42; a height of 0 or less is
        // recorded as 0, meaning no picture. The layout has to run before the caret is brought
        // into view, since only then does the editor have its new size.
        formulaPictureHeight_ = height > 0 ? height + 2 : 0;
        formResize();
        txtF_->ensureCursorVisible(); // the line being typed stays in sight above the panel
    });
    txtF_->setFormulaDisplay(formulaDisplay);
    createSplitters();

    QFont buttonFont(ComBas::substituteFamily(QStringLiteral("MS Sans Serif")));
    buttonFont.setPointSizeF(8.25);
    for (int i = 0; i < 2; ++i) {
        cmd_[i] = new QPushButton(client_);
        cmd_[i]->setObjectName(QStringLiteral("CMD%1").arg(i));
        cmd_[i]->resize(int(std::lround(kButtonWidth / tpp)),
                        int(std::lround(kButtonHeight / tpp)));
        cmd_[i]->setFont(buttonFont);
        // A click leaves the keyboard with the worksheet, as a toolbar button does.
        cmd_[i]->setFocusPolicy(Qt::TabFocus);
        cmd_[i]->setMouseTracking(true);
        cmd_[i]->installEventFilter(this);
        // The index is captured by value, so each button keeps its own 0 or 1. Editor commands
        // call CMD_Click() with these indices too, and with 2, which has no button here.
        connect(cmd_[i], &QPushButton::clicked, this, [this, i] { CMD_Click(i); });
    }

    lblAD_ = smallLabel(client_);
    lblH_ = smallLabel(client_);
    lblH_->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal; the clicks on the labels are recognised in eventFilter() by
    // the mouse release.
    lblH_->installEventFilter(this);
    picAD_ = new QLabel(client_);
    picAD_->setObjectName(QStringLiteral("picAD"));
    picAD_->setCursor(Qt::PointingHandCursor);
    picAD_->setMouseTracking(true);
    picAD_->installEventFilter(this);
    picAD_->setScaledContents(true);
    rtfAD_ = new QTextEdit(picAD_);
    rtfAD_->setGeometry(int(std::lround(kAdvertTextLeft / tpp)), 0,
                        int(std::lround(kAdvertTextWidth / tpp)),
                        int(std::lround(kAdvertTextHeight / tpp)));
    rtfAD_->hide();
    picZV_ = new QLabel(client_);
    picZV_->setObjectName(QStringLiteral("picZV"));
    picZV_->setCursor(Qt::PointingHandCursor);
    picZV_->installEventFilter(this);
    picZV_->setPixmap(mainwindow::mainPixmap(QStringLiteral("logo")));
    picZV_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Both panels share one drag bar. The bounds are passed as functions and not as numbers, because
// the bars can be hidden and the fonts changed between two drags.
void frmZorv::createSplitters()
{
    picDrag_ = new QWidget(client_);
    picDrag_->setObjectName(QStringLiteral("picDrag"));
    picDrag_->setAutoFillBackground(true);
    QPalette palette = picDrag_->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Disabled, QPalette::Text));
    picDrag_->setPalette(palette);
    // 30 twips are 2 pixels at 15 twips a pixel; the lower limit keeps the bar from rounding away
    // to nothing.
    picDrag_->resize(picDrag_->width(), std::max(1, int(std::lround(kDragBarHeight / twipsPerPixel()))));
    picDrag_->hide();
    // The upper limit of a drag leaves room below the toolbar for the worksheet: a toolbar of 26
    // pixels and a 10 point font give 26 + 40 = 66.
    const auto topBound = [this] {
        return (tlbM_->isHidden() ? 0 : tlbM_->height()) +
               int(std::lround(4 * txtF_->font().pointSizeF()));
    };
    // Measured from the bottom, above the status bar if it is shown: a client height of 440, a
    // status bar of 20 and a 9 point help font give 440 - 20 - 18 = 402.
    const auto switchOffBelow = [this] {
        return client_->height() - (statBar_->isHidden() ? 0 : statBar_->height()) -
               int(std::lround(2 * rTxt_->font().pointSizeF()));
    };
    new PanelSplitter(picHelp_, picDrag_,
                      {topBound, switchOffBelow, [this] { mnuViewIH_Click(); },
                       [this](int pixels) {
                           picHelp_->resize(picHelp_->width(), pixels);
                           helpbar::storeHelpBarHeight(pixels * twipsPerPixel());
                           formResize();
                       }});
    new PanelSplitter(picFun_, picDrag_,
                      {topBound, switchOffBelow, [this] { mnuViewIF_Click(); },
                       [this](int pixels) {
                           picFun_->resize(picFun_->width(), pixels);
                           formulaChosenHeight_ = pixels;
                           formulaPictureHeight_ = 0; // the user's height wins
                           // Stored in twips so that the height keeps its meaning at another
                           // screen scale: 30 pixels at 15 twips are written as 450.
                           mainwindow::writeEntryField(
                               40, 10, QString::number(pixels * twipsPerPixel()));
                           formResize();
                           update();
                       }});
}

// Publishes this window to the others as a set of callbacks. They capture the window itself and
// read its state at the time of the call, so nothing is cached, but they must not be called after
// the window is gone.
void frmZorv::registerWindows()
{
    ComBas::AppWindows& app = ComBas::appWindows();
    app.mainWindow = this;
    // The list is built anew on each call and leaves out windows that were deleted or are not
    // loaded. The editor windows are listed in the same way.
    app.diagramWindows = [this] {
        QList<QWidget*> windows;
        for (const QPointer<frmDiag>& w : diagForms_)
            if (w && w->isLoaded())
                windows.append(w);
        return windows;
    };
    app.editorWindows = [this] {
        QList<QWidget*> windows;
        for (const QPointer<frmEditor>& w : editorForms_)
            if (w && w->isLoaded())
                windows.append(w);
        return windows;
    };
    app.worksheet = [this]() -> QWidget* { return txtF_; };
    app.mainOnTopTicked = [this] { return menus_->pkOnTop->isChecked(); };
    app.showHint = [this](const QString& text) {
        statBar_->setPanelText(QStringLiteral("hint"), text);
    };
    app.hintText = [this] { return statBar_->panelText(QStringLiteral("hint")); };
    app.keepMessage = [this](const QString& reason, const QString& whole) {
        keepMessage(reason, whole);
    };
    frmDiag::host() = {
        .holdOn = [this] { return state_->holdFlags[0]; },
        .setHold = [this](bool on) { state_->holdFlags[0] = on; },
        .showHelp = [this] { taskCom(taskShowHelp); },
        .lastPlotCurve = [this] { return int(state_->lastPlotCurve); },
        .toolbarPicture = [](const QString& key, bool large) {
            return mainwindow::toolbarIcon(key, large);
        },
        .storeMenuPicture = [this](const QString& caption, const QImage& picture) {
            storeMenuPicture(caption, picture);
        },
    };
    ComBas::setUpdateHost({.title = program::title(),
                           .product = program::productName(),
                           .version = program::versionNumber(program::versionMajor,
                                                             program::versionMinor,
                                                             program::versionRevision),
                           .updater = QCoreApplication::applicationDirPath()
                                      + QStringLiteral("/lx_update"),
                           .startDetached = {},
                           .saveAndExit = [this] {
                               // The save task runs before the program end is requested, while the
                               // window and its state still exist.
                               taskCom(taskSaveAndExit);
                               endProgram();
                           }});
    registerConstantsPage(*state_, [this] { taskCom(taskSaveUserConsts); });
    frmTip::setUsageSource([this] { return usageFacts(); });
}

void frmZorv::setProgramEnd(std::function<void()> end)
{
    // An empty function brings back the default, which ends the event loop with code 0.
    programEnd() = end ? std::move(end) : [] { QCoreApplication::exit(0); };
}

void frmZorv::endProgram()
{
    // The first call fetches the action, the second runs it. The default action only asks the
    // event loop to stop, so control returns here and the caller's remaining lines still run.
    programEnd()();
}

frmKeyBoard* frmZorv::keypad() const
{
    // Null while there is no keypad or it is not loaded, so callers have to test the result.
    return keypad_ && keypad_->isLoaded() ? keypad_.data() : nullptr;
}

QWidget* frmZorv::picLines() const
{
    return picLines_;
}

double frmZorv::twipsPerPixel() const
{
    return ComBas::twipsPerPixel(this);
}

QRectF frmZorv::placementTwips() const
{
    const double tpp = twipsPerPixel();
    // pos() includes the window frame while width() and height() do not. At 15 twips a pixel, a
    // window at (100, 60) of 480 by 440 pixels gives (1500, 900, 7200, 6600).
    return QRectF(pos().x() * tpp, pos().y() * tpp, width() * tpp, height() * tpp);
}

// Zero writes the user constants and any other value reads them. The two directions are linked by
// keepUserConstsFile_: an incomplete read sets it, and the next write then renames the old file
// before saving.
void frmZorv::ioUserConsts(int load)
{
    const QString path = UserConstants::defaultPath();
    if (!load) {
        // A file that was not read whole is kept rather than overwritten.
        if (keepUserConstsFile_ && QFile::exists(path))
            QFile::rename(path, ComBas::keepAsideName(path));
        // Cleared after one save: the file at this path is from then on the program's own, and
        // later saves may overwrite it.
        keepUserConstsFile_ = false;
        if (!state_->userConsts.save(path))
            ComBas::showMsg(
                ComBas::resText(kTextNotWritten, ComBas::rtfEscape(QDir::toNativeSeparators(path))),
                QStringLiteral("OO"), {}, {}, windowTitle(), 0, QStringLiteral("0"), 154);
        return;
    }
    reportUserConsts(state_->userConsts.load(path));
}

void frmZorv::reportUserConsts(const UserConstants::LoadResult& read)
{
    if (!read.isIncomplete())
        return;
    const QString path = UserConstants::defaultPath();
    // Set before the message is shown, so a save from that moment on already keeps the file.
    keepUserConstsFile_ = true;
    // An unreadable file gives the reader's own reason and a damaged one a fixed text; in the
    // remaining case the refused names are listed, joined as "a, b".
    const QString reason = read.kind == UserConstants::LoadResult::Unreadable ? read.reason
                           : read.kind == UserConstants::LoadResult::Damaged
                               ? ComBas::damagedFileText()
                               : ComBas::resText(kTextNotFinite, read.refused.join(QStringLiteral(", ")));
    // Paths are escaped because the message text is RTF, where a backslash or a brace would be
    // taken as markup.
    const auto shown = [](const QString& p) { return ComBas::rtfEscape(QDir::toNativeSeparators(p)); };
    ComBas::showMsg(ComBas::resText(kTextConstantsUnreadable,
                                    {shown(path), ComBas::rtfEscape(reason),
                                     shown(ComBas::keepAsideName(path))}),
                    QStringLiteral("OO"), {}, {}, windowTitle(), 0, QStringLiteral("0"), 154);
}

void frmZorv::rehighlightAll()
{
    // The editor's present font is the fallback for whatever setting 48 does not supply. The size
    // goes on as a whole number, so 8.25 becomes 8.
    const ComBas::FontSetting font =
        ComBas::fontFromSetting(ComBas::readSetting(48), {.name = txtF_->font().family(),
                                                          .size = txtF_->font().pointSizeF()});
    txtF_->highlightRTF(font.name, int(std::lround(font.size)), false);
    rehighlightNamesAll();
}

bool frmZorv::keypadGroupShown(int group) const
{
    // Looked up with find(), because operator[] would insert a null action for an unknown group,
    // which would then be dereferenced. An unknown group counts as not shown.
    const auto it = menus_->pkVIAV.find(group);
    return it != menus_->pkVIAV.end() && it->second->isChecked();
}

void frmZorv::keypadClosedByUser()
{
    // setChecked() does not emit triggered(), so a handler on that signal does not run; the tick
    // only follows what the user did to the keypad.
    menus_->pkViewIA->setChecked(false);
    tlbC();
}

void frmZorv::keypadOnTopClicked(bool ticked)
{
    // The menu item holds the on-top state that other windows ask for through mainOnTopTicked, so
    // it is set before the task that applies it.
    menus_->pkOnTop->setChecked(ticked);
    taskCom(taskApplyOnTop);
}

QWidget* frmZorv::keypadTarget() const
{
    return txtF_;
}

void frmZorv::keypadEvaluateLine()
{
    taskCom(taskEvaluateLine);
}

const UserConstants& frmZorv::keypadUserConstants() const
{
    return state_->userConsts;
}

QString frmZorv::keypadDescription(const QString& name) const
{
    QString description;
    helpbar::getTextDescription(name, description, keypadHelpBarShown(),
                                {&keywordTables(), state_.get(), matrixText_.get()});
    return description;
}

bool frmZorv::keypadHelpBarShown() const
{
    // isHidden() tells whether the bar itself was switched off; isVisible() would also be false
    // while the main window is not shown.
    return !picHelp_->isHidden();
}

void frmZorv::keypadShowDescription(const QString& text)
{
    if (keypadHelpBarShown())
        showHelpBarText(text);
    else
        statBar_->setPanelText(QStringLiteral("hint"), text);
}

// The close request passes through stages. Before loading has begun it is noted and loading is
// started; while unloading it is accepted; after the shutdown has run it is ignored. Otherwise it
// is refused and handed to CMD_Click(0), the same path as the first button.
void frmZorv::closeEvent(QCloseEvent* event)
{
    if (standsClear_ && !loadBegun_) {
        event->ignore();
        closeAtLoad_ = true;
        // Taking the function out leaves loadNow_ empty, so a second close request cannot start
        // the load again. The zero timer lets this event finish before loading begins.
        if (const std::function<void()> loadNow = std::exchange(loadNow_, {}))
            QTimer::singleShot(0, this, loadNow);
        return;
    }
    if (unloading_) {
        event->accept();
        return;
    }
    event->ignore();
    if (shutdownRan_)
        return;
    raise();
    CMD_Click(0);
}

void frmZorv::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        formResize();
}

// Key presses that the focused child did not accept arrive here and are offered to the worksheet
// editor, so its keys also work while another control has the focus. The base class gets the event
// in either case.
void frmZorv::keyPressEvent(QKeyEvent* event)
{
    int code = editorKeys::keyCode(event->key());
    int shift = editorKeys::shiftState(event->modifiers());
    txtF_->keyDown(code, shift);
    QMainWindow::keyPressEvent(event);
}

// Key releases the editor handled as shortcuts are accepted there and never arrive here.
void frmZorv::keyReleaseEvent(QKeyEvent* event)
{
    // A held key can send repeated releases; skipping those makes one press run the handler once
    // and not switch back and forth.
    if (editorKeys::keyCode(event->key()) == 117 && !event->isAutoRepeat())
        mnuViewIA_Click();
    QMainWindow::keyReleaseEvent(event);
}

// Commands that concern the window, its menus or the adverts are handled here, several by the same
// handlers that menus, buttons and timers use; the rest go to worksheetCommand().
void frmZorv::editorCommand(editorKeys::EditorCommand command)
{
    using editorKeys::EditorCommand;
    switch (command) {
    case EditorCommand::Keypad: mnuViewIA_Click(); break;
    case EditorCommand::NextAdvert: timer2Timer(); break;
    case EditorCommand::PreviousAdvert:
        ads_.back();
        showAd(false);
        break;
    case EditorCommand::Help: taskCom(taskShowHelp); break;
    case EditorCommand::SelectAll: txtF_->selectAll(); break;
    case EditorCommand::SelectNone: {
        // textCursor() returns a copy, so clearing its selection has no effect on the editor until
        // the copy is set back.
        QTextCursor caret = txtF_->textCursor();
        caret.clearSelection();
        txtF_->setTextCursor(caret);
        break;
    }
    case EditorCommand::EditorPopup:
        // The items are refreshed before the menu opens, because popup() returns at once and the
        // menu shows the state they have at that moment.
        popupRefr(*txtF_, true);
        menus_->mnuPop->popup(QCursor::pos());
        break;
    case EditorCommand::CommandsPopup: CMD_Click(1); break;
    case EditorCommand::ClearContent: CMD_Click(2); break;
    case EditorCommand::InsertConstant: pkConstmore_Click(); break;
    case EditorCommand::ColourConstants: popupInsertMenu(menus_->pkConst.groups[11]); break;
    case EditorCommand::FunctionMenu: popupInsertMenu(menus_->pkFunc.menu); break;
    case EditorCommand::OperatorMenu: popupInsertMenu(menus_->pkOP); break;
    case EditorCommand::ConstantsMenu: popupInsertMenu(menus_->pkConst.menu); break;
    default: worksheetCommand(command); break;
    }
}

// Watches without consuming: after its own reaction each event goes on to the base class, so
// buttons and panels still work as usual.
bool frmZorv::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == client_ && type == QEvent::Resize) {
        // The client area already has its new geometry when the resize event arrives, so the
        // layout can read its size here.
        formResize();
    } else if (type == QEvent::MouseMove) {
        if (watched == picAD_) {
            showAd(true);
        } else if (watched == client_) {
            // Only a move over the free area: a child's move that nobody took comes on here
            // too and must not clear what that child has just shown.
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            if (!client_->childAt(at)) {
                showAd(false);
                clearHint();
            }
        } else if (watched == cmd_[0] || watched == cmd_[1]) {
            showAd(false);
        }
    } else if (type == QEvent::MouseButtonRelease) {
        if (watched == picAD_) {
            const QString address = ads_.address().trimmed();
            // An advert without an address opens nothing, but the click still returns the keyboard
            // to the worksheet.
            if (!address.isEmpty())
                ComBas::openDocument(address);
            txtF_->setFocus();
        } else if (watched == lblH_) {
            mnuViewAD_Click();
        } else if (watched == picZV_) {
            // The language offset chooses the page: 0 opens the German one, any other value, such
            // as the 3000 set by the splash window for English, opens the English one.
            ComBas::openDocument(ComBas::langOffset == 0
                                     ? QStringLiteral("https://example.org/zorvan/de/")
                                     : QStringLiteral("https://example.org/zorvan/en/"));
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
