#pragma once

#include "diagram/frmdiag.h"
#include "engine/evalstate.h"
#include "mainwindow/adverts.h"
#include "mainwindow/frmoption.h"
#include "mainwindow/layout.h"
#include "menus/mainmenus.h"
#include "toolwindows/editor.h"
#include "toolwindows/keypad.h"
#include "worksheet/editorkeys.h"
#include "worksheet/textview.h"

#include "mainwindow/datahost.h"
#include "matrixstore/matrixtext.h"
#include "platform/core/endwatch.h"

#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace contentfiles {
struct OpenHooks;
}
namespace frmTip {
struct UsageFacts;
}

class DialogMessages;
class HelpBarController;
class LineNumberGutter;
class QLabel;
class QPushButton;
class QMenu;
class QTextCharFormat;
class QTextEdit;
class QToolBar;
class StatBar;
class StatusHint;
class UndoHistory;
class WorksheetEditor;
class WorksheetHighlighter;

// The main window: the worksheet with its buttons, toolbar, status bar, help bar, formula
// display and advert panel. load() is the program's start-up; taskCom() is the numbered command
// method through which the other windows drive it; task 37 saves the state and ends the program.
class SheetWriter;

class frmZorv : public QMainWindow, private KeypadHost, private OptionsHost {
    Q_OBJECT
public:
    // Task numbers of taskCom.
    enum Task {
        taskClearContent = 2,
        taskApplyEditorFont = 4,
        taskRefreshEditorFont = 5,
        taskShowHelp = 7,
        taskEditorKeyDown = 10,
        taskEditorKeyPress = 11,
        taskEditorKeyUp = 12,
        taskEvaluateLine = 22,
        taskNewDiagram = 27,
        taskSelectDiagram = 28,
        taskRehighlight = 36,
        taskSaveAndExit = 37,
        taskUndoMemorySize = 44,
        taskApplyOnTop = 45,
        taskDefaultPrintSettings = 54,
        taskSaveUserConsts = 71,
        taskRelabel = 78,
    };

    explicit frmZorv(QWidget* parent = nullptr);
    ~frmZorv() override;

    // The Load handler: the whole start-up, ending with the window shown.
    void load();
    // Before the load, as the start-up picture comes up: the window stands at its place, clear
    // until the load fades it in, and takes the keyboard, so that what is typed meanwhile
    // reaches it. A close request before the load (Alt+F4) runs loadNow; the window closes
    // once it is loaded, with what was typed in the sheet.
    void showForTyping(std::function<void()> loadNow);
    bool loadBegun() const { return loadBegun_; }
    // Shown to the user: on the screen and faded in.
    bool shownToUser() const { return isVisible() && !standsClear_; }

    // The command method. V1 and V2 are handed on by reference (tasks 10 to 12); the result is
    // empty except for task 44 (a number) and 54 (a text).
    QVariant taskCom(int fTask, int& V1, int& V2);
    QVariant taskCom(int fTask, int V1 = 0);

    // The buttons CMD(0) close, CMD(1) commands pop-up, and 2 clear the content.
    void CMD_Click(int index);
    // The layout pass and the follower of the tool windows.
    void formResize();
    void tmrMoveTimer();

    // View switches and the Window menu.
    void mnuViewIA_Click();
    void mnuViewStat_Click();
    void mnuViewSymb_Click();
    void mnuViewAD_Click();
    void mnuViewIH_Click();
    void mnuViewIF_Click();
    void mnuViewLineNo_Click();
    void mnuVIAV_Click(int index);
    void pkOnTop_Click();
    void mnuWindI_Click(int index);
    void pkConstEdit_Click();
    // Enable states, twin ticks, the keypad button and the Window menu's list.
    void tlbC();
    // tlbC, then the pop-up's cut, copy and paste for the text control (all off without doEn).
    void popupRefr(TextView fCon, bool doEn = true);
    void buildMenus();
    void setToolbarImages();

    // The menu and toolbar commands by item index and button number.
    void mnuFileI_Click(int index);
    void mnuEditI_Click(int index);
    void mnuHelpI_Click(int index);
    void mnuMain_Click();
    void tlbM_ButtonClick(int button);
    // The insert menus: a function entry inserts its template, the others their tag.
    void insertFunction(const QAction* item);
    void insertTag(const QAction* item);
    // The constants browser: pkConstmore inserts the chosen constant, mnuConstmore does not.
    void pkConstmore_Click();
    void mnuConstmore_Click();
    // The info window in a mode ("EF", "EB", "units", "SYS"), handed over in pkFB's tag.
    void showInfoWindow(const QString& mode);
    // What the usage report tells of this run and this machine.
    frmTip::UsageFacts usageFacts() const;
    // The menu pictures: the current drawing of picMenuIcon stored as picture n of the list
    // (1-based, 0 when the list is full); the swatch of a colour registered under key.
    int addMenuPicToImageList();
    void drawColorIcon(const QString& key, qint32 color, int margin);
    // A menu picture (black mask) registered under key, reusing the key's earlier pictures.
    void storeMenuPicture(const QString& key, const QImage& picture);
    QImage& picMenuIcon() { return picMenuIcon_; }
    const QList<QImage>& imgMenuPics() const { return imgMenuPics_; }

    // The options dialog, the about box, the language items and the status bar.
    void pkEinst_Click();
    void showAbout();
    void pkSP_Click(int index);
    void statBarPanelClick(const QString& key);
    void statBarMouseMove(int x);
    void clearHint(); // the "hint" panel unless its text begins with ">"
    void showAngleHint(); // the angle mode in the "hint" panel

    // Adverts.
    void timer2Timer();
    void showAd(bool hover);

    // The user constants file: load when nonzero, else save.
    void ioUserConsts(int load);
    // Tells of a constants file that was not read whole and keeps it from being overwritten.
    void reportUserConsts(const UserConstants::LoadResult& read);
    // The editor's font from settings entry 48 over the whole text.
    void rehighlightAll();

    // Program-wide state the main window owns.
    EvalState& evalState() { return *state_; }
    std::vector<QPointer<frmDiag>>& diagForms() { return diagForms_; }
    std::vector<QPointer<frmEditor>>& editorForms() { return editorForms_; }
    int curDiag() const { return curDiag_; }
    frmKeyBoard* keypad() const;

    // Controls, for the windows and tests that drive them.
    WorksheetEditor* txtF() const { return txtF_; }
    QTextEdit* text1() const { return text1_; }
    QPushButton* CMD(int index) const { return cmd_[index]; }
    StatBar* statBar() const { return statBar_; }
    QToolBar* tlbM() const { return tlbM_; }
    QWidget* picHelp() const { return picHelp_; }
    QWidget* picFun() const { return picFun_; }
    QLabel* picFunc() const { return picFunc_; }
    QWidget* picDrag() const { return picDrag_; }
    QWidget* picLines() const;
    QLabel* picAD() const { return picAD_; }
    QLabel* picZV() const { return picZV_; }
    QLabel* lblAD() const { return lblAD_; }
    QLabel* lblH() const { return lblH_; }
    QWidget* client() const { return client_; }
    QTextEdit* rTxt() const { return rTxt_; }
    UndoHistory& undoHistory() { return *undo_; }
    MainMenus& menus() { return *menus_; }
    mainwindow::AdvertRotation& adverts() { return ads_; }
    int adPicShown() const { return adPicShown_; }
    QTimer& moveTimer() { return tmrMove_; }
    // Restarted by every change of the worksheet; when it runs out, the autosave is written.
    QTimer& autosaveTimer() { return autosaveTimer_; }
    static constexpr int autosaveDelayMs = 3000;
    // However steadily the worksheet changes, the autosave is written this long after the first
    // change it does not hold yet.
    static constexpr int autosaveMaxWaitMs = 5000;
    // Writes the autosave now when the content is kept (the desktop saves its session). The
    // first one that fails says so at once, naming the file and the reason, and offers Save as;
    // the next failures are silent until one succeeds.
    void autosaveNow();
    bool autosaveFailing() const { return autosaveFailing_; }
    // The desktop ends the program (SIGTERM; also SIGHUP, SIGINT, SIGQUIT): questions and
    // network waits give up, the autosave is written at once, open dialogs are cancelled and the
    // program ends as through its close button. During the start-up a load of the saved worksheet
    // stops, the start-up finishes first (nothing waits for the user any more), and the saved
    // worksheet file stays as it was.
    void endOnRequest();
    QTimer& advertTimer() { return timer2_; }
    long lastLeft = 0, lastTop = 0, lastWidth = 0, lastHeight = 0; // twips

    // The window's placement in twips: Left and Top of its frame, Width and Height of the window.
    QRectF placementTwips() const;

    // What ends the program (tests install their own); the date and time source of the
    // statistics and of the formulas (days since 30 Dec 1899), empty for the system clock.
    static void setProgramEnd(std::function<void()> end);
    // What ends the program when an end request finds the evaluation deaf to it, after the sheet
    // as it stood at the last Enter is written: given the lock's path; empty: the lock is
    // removed and the process ends at once. Tests record it.
    static void setEndAtOnce(std::function<void(const QString& lockPath)> end);
    static void setClock(std::function<double()> now);
    bool shutdownRan() const { return shutdownRan_; }

signals:
    // The shutdown sequence begins, once: from here on the program ends its own way.
    void shutdownBegins();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // KeypadHost
    bool keypadGroupShown(int group) const override;
    void keypadClosedByUser() override;
    void keypadOnTopClicked(bool ticked) override;
    QWidget* keypadTarget() const override;
    void keypadEvaluateLine() override;
    const UserConstants& keypadUserConstants() const override;
    QString keypadDescription(const QString& name) const override;
    bool keypadHelpBarShown() const override;
    void keypadShowDescription(const QString& text) override;
    void keypadClearHint() override { clearHint(); }
    void keypadGroupMenu(QPoint globalPos) override;
    // OptionsHost
    void refreshEditorFont() override;
    void relabelWindows() override;
    void showAngleMode(bool degrees) override;

    static void endProgram();
    void createControls();
    void createSplitters();
    void connectMenus();
    void registerWindows();
    // Start-up pieces.
    void firstStartInit();
    void adoptDesktopLanguage();
    void restorePlacement();
    void restoreContent();
    static QString welcomeSheetPath();
    void caretToEnd();
    void recordPlacement();
    void loadAutosave();
    void restoreViews();
    void swapUpdater();
    void askUpdates();
    void askFeedback();
    // Shutdown pieces.
    void saveAndExit();
    void savePlacement();
    void saveViews();
    void addStatistics();
    void unloadOthers();
    // Tasks.
    void applyEditorFont();
    QTextCharFormat editorTextFormat() const; // the editor font and text colour applyEditorFont sets
    void newDiagram();
    void createDiagramIn(std::size_t slot);
    void selectDiagram(int number);
    void applyOnTop();
    void relabel();
    void clearContent();
    // The autosave file; false with error set when it could not be written. A stoppable save of
    // a large sheet goes in steps that Escape and an end request stop, the file before kept
    // whole (true, nothing saved).
    bool saveContent(QString* error = nullptr, bool stoppable = false);
    void saveContentAtExit();
    void connectAutosave();
    void autosaveSoon();
    void autosaveWhenIdle();
    // autosaveNow; a failure is told once the event loop runs (a change of the worksheet calls).
    void writeAutosave(bool tellFailureLater, bool stoppable = false);
    static QString autosavePath();
    // Layout pieces.
    void showToolWindows(bool show);
    void followSizeChange();
    // A tool window that follows the main window: moved to where it wants to be, kept on a
    // visible screen; the wanted place is remembered while it stands where it was put, so that a
    // window pulled onto the screen goes back beside the main window when there is room again.
    void moveFollower(QWidget* tool, QPoint wanted);
    QPoint followerPlace(const QWidget* tool) const;
    struct FollowerPlace {
        QPointer<QWidget> window;
        QPoint wanted, placed;
    };
    std::vector<FollowerPlace> followerPlaces_;
    mainwindow::LayoutInput layoutInput() const;
    // The formula display's height: the chosen one, grown to the picture within the window.
    int formulaPanelHeight() const;
    double twipsPerPixel() const;
    // Views.
    void toggle(QAction* pk, QAction* mnu);
    void setAngleMode(bool degrees);
    void loadKeypad();
    void editorCommand(editorKeys::EditorCommand command);
    void buildInsertMenus();
    void showLanguage();
    void openMakerPage(int page);
    void popupInsertMenu(QMenu* menu);
    // The worksheet's undo history, colouring, help bar and find/replace (worksheetlinks.cpp).
    void connectWorksheet();
    bool worksheetCommand(editorKeys::EditorCommand command);
    void showHelpBarText(const QString& fragment);
    // The help bar's height in pixels that shows lines lines of its text whole.
    int helpBarHeightFor(int lines) const;
    // The text of a message that typing on closed, in the status bar (or the help bar when
    // only that is shown) until the next evaluation.
    void holdKeptReason();
    void keepMessage(const QString& reason, const QString& whole);
    void releaseKeptMessage();
    void afterEvaluation();
    void recordUndo(); // a snapshot for undo; says once when the sheet outgrows undo
    void rehighlightNamesAll(); // every line, and the names it knows from now on
    bool saveContentAs();
    bool openContent(); // a worksheet file in place of the worksheet, in one undo step
    void showContent(const QString& text); // text in place of the worksheet, built apart
    // The same in steps with progress; false when Escape stopped it (the worksheet unchanged).
    bool loadContent(const QString& text);
    // How a document built apart gets the editor's font and its own colouring.
    contentfiles::OpenHooks contentHooks(WorksheetHighlighter*& colouring);

    class DiagramWindows; // the plot commands' way to the diagram windows
    std::unique_ptr<EvalState> state_;
    std::unique_ptr<DiagramWindows> diagrams_;
    std::unique_ptr<DialogMessages> messages_;
    std::unique_ptr<StatusHint> functionHint_;
    std::unique_ptr<ProgressText> progress_;
    std::unique_ptr<MatrixTextForm> matrixText_;
    std::unique_ptr<MainDataHost> dataHost_;
    std::unique_ptr<MainMenus> menus_;
    std::unique_ptr<UndoHistory> undo_;
    WorksheetHighlighter* highlighter_ = nullptr; // owned by the editor's document
    HelpBarController* helpBar_ = nullptr;        // owned by the editor
    bool evaluationEdited_ = false;
    bool messageKeptInHelpBar_ = false;
    QString keptReason_, keptWhole_; // the reason of a message typed over, until the next Enter
    QString helpFragment_;           // what the help bar shows of the caret's name
    QString helpHint_;               // the same for the status bar, when the help bar is hidden
    bool messageOfRunningEvaluation_ = false; // kept until an evaluation after that one
    bool undoLimitSaid_ = false;
    int highlightedVars_ = 0;           // the user variables the colouring knows
    QStringList highlightedMatrices_;   // the matrix names the colouring knows
    QWidget* client_ = nullptr;
    QToolBar* tlbM_ = nullptr;
    StatBar* statBar_ = nullptr;
    WorksheetEditor* txtF_ = nullptr;
    QTextEdit* text1_ = nullptr;
    LineNumberGutter* picLines_ = nullptr;
    QWidget* picHelp_ = nullptr;
    QTextEdit* rTxt_ = nullptr;
    QWidget* picFun_ = nullptr;
    QWidget* picDrag_ = nullptr;
    QLabel* picFunc_ = nullptr;
    int formulaChosenHeight_ = 0;  // pixels, the stored or dragged height of picFun
    int formulaPictureHeight_ = 0; // pixels the last formula picture asks for, 0 for none
    QPushButton* cmd_[2] = {};
    QLabel* lblAD_ = nullptr;
    QLabel* lblH_ = nullptr;
    QLabel* picAD_ = nullptr;
    QTextEdit* rtfAD_ = nullptr;
    QLabel* picZV_ = nullptr;
    QTimer tmrMove_;
    QTimer timer2_;
    QTimer autosaveTimer_;
    QTimer autosaveDeadline_;
    bool autosaveWaiting_ = false; // the timers ran out during an evaluation
    quint64 sheetChanges_ = 0;     // changes of the worksheet's text since the start-up
    QPointer<QTextDocument> savedDocument_; // the worksheet the autosave file holds, and at
    quint64 savedChanges_ = 0;              // which change
    bool pictureServiceTold_ = false;
    qint64 firstUnsavedMs_ = 0;
    bool autosaveFailing_ = false; // the last autosave failed, and the user was told
    QString autosaveFailure_;      // the reason of a failure not told yet
    void tellAutosaveFailure();
    // The sheet handed to the writer thread at every change and at each Enter; the watch ends
    // the program once that is written when an evaluation does not take an end request up, or
    // the display is gone.
    void takeEndSnapshot();
    void handSnapshot(bool now);
    void startSheetWriter();
    bool keepsContent();
    std::shared_ptr<SheetWriter> sheetWriter_;
    std::unique_ptr<endwatch::Watch> endWatch_;
    QTimer snapshotTimer_;       // takes a copy a change did not take (it came too soon)
    qint64 nextSnapshotMs_ = 0;  // a change takes a copy from then on
    qint64 nextFormatsMs_ = 0;   // a copy takes the sheet's formats from then on
    qint64 keepsContentMs_ = -1; // when entry 6 was read last
    bool keepsContent_ = false;
    QImage picMenuIcon_;
    QList<QImage> imgMenuPics_;

    std::vector<QPointer<frmDiag>> diagForms_;
    std::vector<QPointer<frmEditor>> editorForms_;
    int curDiag_ = 0;
    bool keepUserConstsFile_ = false; // the constants file was not read whole
    QPointer<frmKeyBoard> keypad_;

    mainwindow::AdvertRotation ads_;
    int adPicShown_ = 0;
    double startTime_ = 0;
    bool loading_ = false;
    bool endRequested_ = false; // the desktop asked to end while the start-up ran
    bool loadBegun_ = false;
    bool closeAtLoad_ = false; // closed before the load: it closes once loaded
    bool standsClear_ = false; // shown before the load, clear, until the load fades it in
    std::function<void()> loadNow_;
    QString typedAtEnd_; // kept keys taken at an end request, written once no line runs
    bool autosaveNotLoaded_ = false; // the program ends from its start-up: the file stays as it is
    bool sheetRestored_ = false; // the start-up has the saved sheet whole in the window
    bool shutdownRan_ = false;
    bool unloading_ = false;
};
