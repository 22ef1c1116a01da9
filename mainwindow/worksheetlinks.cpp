// The worksheet's undo history, colouring, help bar, find/replace and content files, wired to
// the main window.
#include "mainwindow/frmzorv.h"
#include "mainwindow/statbar.h"
#include "services/rtfescape.h"
#include "services/texts.h"
#include "services/ui/rtfplain.h"
#include "worksheet/contentfiles.h"
#include "worksheet/findreplace.h"
#include "worksheet/helpbar.h"
#include "worksheet/highlighter.h"
#include "worksheet/keywords.h"
#include "worksheet/undostack.h"
#include "worksheet/worksheeteditor.h"

#include <QAction>
#include <QLoggingCategory>
#include <QPointer>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>
#include <utility>

namespace {
constexpr int kTextUndoOverLimit = 3398;
// What the user was shown of a message typed over; for the typing soak.
Q_LOGGING_CATEGORY(typingLog, "zorvan.typing", QtWarningMsg)
}

void frmZorv::connectWorksheet()
{
    undo_ = std::make_unique<UndoHistory>();
    undo_->undoEnabled = false; // until the start-up has loaded the content
    highlighter_ = new WorksheetHighlighter(txtF_->document(), {state_.get(), &keywordTables()});
    txtF_->setMatrixTextForm(matrixText_.get());
    helpBar_ = new HelpBarController(*txtF_, {&keywordTables(), state_.get(), matrixText_.get()});
    FindReplaceMain::instance().setMainEditor(txtF_);
    FindReplaceMain::instance().setProgressDisplay([bar = QPointer<StatBar>(statBar_)](
                                                       const QString& text) {
        if (bar)
            bar->setPanelText(QStringLiteral("hint"), text);
    });

    // While a line is evaluated the editor reports no caret moves; its one report afterwards
    // closes the evaluation.
    const auto noteEvaluation = [this] {
        if (!txtF_->evalRunning())
            return;
        evaluationEdited_ = true;
        if (!messageOfRunningEvaluation_)
            releaseKeptMessage();
    };
    connect(txtF_, &QPlainTextEdit::cursorPositionChanged, this, [this, noteEvaluation] {
        noteEvaluation();
        if (!txtF_->evalRunning())
            undo_->caretMoved(*txtF_);
    });
    connect(txtF_, &QPlainTextEdit::textChanged, this, [this, noteEvaluation] {
        noteEvaluation();
        if (txtF_->evalRunning()) {
            undo_->textChanged(); // one step with the Enter, from where the caret stood
        } else {
            recordUndo();
            tlbC();
        }
    });
    connect(txtF_, &WorksheetEditor::caretMoved, this, [this] {
        // A message during the evaluation shows the caret; its edits wait for the end.
        if (!txtF_->evalRunning())
            messageOfRunningEvaluation_ = false;
        if (evaluationEdited_ && !txtF_->evalRunning())
            afterEvaluation();
        helpBar_->setHelpBarVisible(menus_->pkViewIH->isChecked());
        helpBar_->selChange();
    });
    connect(helpBar_, &HelpBarController::helpBarTextChanged, this, &frmZorv::showHelpBarText);
    connect(helpBar_, &HelpBarController::statusHintChanged, this, [this](const QString& text) {
        statBar_->setPanelText(QStringLiteral("hint"), text);
        helpHint_ = text;
        holdKeptReason();
    });
    connect(helpBar_, &HelpBarController::positionChanged, this, [this](const QString& text) {
        statBar_->setPanelText(QStringLiteral("pos"), ComBas::rtfToPlain(text));
    });
}

void frmZorv::recordUndo()
{
    undo_->change(*txtF_);
    if (undo_->overLimit() && !undoLimitSaid_)
        statBar_->setPanelText(QStringLiteral("hint"), ComBas::resText(kTextUndoOverLimit));
    undoLimitSaid_ = undo_->overLimit();
}

void frmZorv::afterEvaluation()
{
    evaluationEdited_ = false;
    recordUndo();
    // Changed lines are coloured as they change; other lines only when a name they hold became
    // known or unknown. Added variables stand at the end of the registry; any other change of
    // the variables colours every line again. A matrix that came or went colours the lines
    // that hold its name, not the rows of a large result that name none.
    const cUserVars& vars = state_->userVars;
    if (vars.Count() < highlightedVars_) {
        rehighlightNamesAll();
        return;
    }
    QStringList changed;
    for (int id = highlightedVars_ + 1; id <= vars.Count(); ++id)
        changed.append(vars.varnFromID(id).trimmed());
    const QStringList& matrices = state_->matrices.dataNames();
    if (matrices != highlightedMatrices_) {
        for (const QString& name : matrices)
            if (!highlightedMatrices_.contains(name))
                changed.append(name);
        for (const QString& name : std::as_const(highlightedMatrices_))
            if (!matrices.contains(name))
                changed.append(name);
        highlightedMatrices_ = matrices;
    }
    highlighter_->rehighlightNames(changed);
    highlightedVars_ = vars.Count();
}

void frmZorv::rehighlightNamesAll()
{
    highlighter_->rehighlightAll();
    highlightedVars_ = state_->userVars.Count();
    highlightedMatrices_ = state_->matrices.dataNames();
}

namespace {

// The text of the lines that lie wholly in sight in the view of edit.
QString textInSight(const QTextEdit& edit)
{
    QString text;
    const QTextDocument& doc = *edit.document();
    const double top = edit.verticalScrollBar()->value();
    const double height = edit.viewport()->height();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QRectF box = doc.documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const double y = box.top() + line.y() - top;
            if (y >= 0 && y + line.height() <= height + 0.5)
                text += block.text().mid(line.textStart(), line.textLength());
        }
        text += u' ';
    }
    return text.simplified();
}

} // namespace

// Kept where the user looks until the next Enter, beside the help on the name at the caret: the
// status bar begins with the reason (the whole message shows when the pointer rests on it), and
// the help bar, with its two lines, holds the help and the reason.
void frmZorv::keepMessage(const QString& reason, const QString& whole)
{
    messageOfRunningEvaluation_ = txtF_->evalRunning();
    keptReason_ = reason;
    keptWhole_ = whole;
    messageKeptInHelpBar_ = !picHelp_->isHidden();
    if (messageKeptInHelpBar_) {
        showHelpBarText(QString()); // the help on the caret's name comes when it moves on
        rTxt_->setToolTip(whole);
    }
    holdKeptReason();
    // What the bars draw: the status bar's elided text, the help bar's lines wholly in sight.
    qCDebug(typingLog).noquote()
        << QStringLiteral("kept message: status \"%1\" help \"%2\" reason \"%3\" bars \"%4\"")
               .arg(statBar_->isHidden() ? QString() : statBar_->shownText(QStringLiteral("hint")),
                    messageKeptInHelpBar_ ? textInSight(*rTxt_) : QString(), reason,
                    QStringList{statBar_->isHidden() ? QString() : QStringLiteral("status"),
                                picHelp_->isHidden() ? QString() : QStringLiteral("help")}
                        .join(u' ')
                        .trimmed());
}

// The status bar holds the kept reason, followed by the help where the help bar is hidden.
void frmZorv::holdKeptReason()
{
    if (keptReason_.isEmpty() || (statBar_->isHidden() && !picHelp_->isHidden()))
        return;
    QString help = picHelp_->isHidden() ? helpHint_.trimmed() : QString();
    if (help.startsWith(u'>'))
        help = help.mid(1).trimmed();
    statBar_->holdHint(help.isEmpty() ? keptReason_ : keptReason_ + QStringLiteral(" - ") + help,
                       keptWhole_);
}

void frmZorv::releaseKeptMessage()
{
    keptReason_.clear();
    keptWhole_.clear();
    statBar_->releaseHint();
    if (std::exchange(messageKeptInHelpBar_, false)) {
        rTxt_->setToolTip(QString());
        helpBar_->selChange();
    }
}

void frmZorv::showHelpBarText(const QString& fragment)
{
    helpFragment_ = fragment;
    if (messageKeptInHelpBar_) {
        // The help on the name at the caret first: a line; the reason below it.
        const QString reason = ComBas::rtfEscape(keptReason_);
        rTxt_->setHtml(ComBas::fragmentDocument(
                           fragment.isEmpty() ? reason : fragment + QStringLiteral(" \\par ") + reason)
                           ->toHtml());
        return;
    }
    if (fragment.isEmpty()) {
        rTxt_->clear();
        return;
    }
    rTxt_->setHtml(ComBas::fragmentDocument(fragment)->toHtml());
}

int frmZorv::helpBarHeightFor(int lines) const
{
    // Laid out as the bar lays out a text of that many lines; the panel has a pixel's border.
    QTextDocument doc;
    const QString text = QStringList(lines, QStringLiteral("Xg")).join(QStringLiteral("\\par "));
    doc.setHtml(ComBas::fragmentDocument(text)->toHtml());
    doc.setDocumentMargin(rTxt_->document()->documentMargin());
    return int(std::ceil(doc.size().height())) + 2;
}

contentfiles::OpenHooks frmZorv::contentHooks(WorksheetHighlighter*& colouring)
{
    contentfiles::OpenHooks hooks;
    hooks.format = editorTextFormat();
    hooks.prepare = [this, &colouring](QTextDocument& doc) {
        colouring = new WorksheetHighlighter(&doc, {state_.get(), &keywordTables()});
    };
    hooks.replaced = [this, &colouring] {
        highlighter_ = colouring;
        highlightedVars_ = state_->userVars.Count();
        highlightedMatrices_ = state_->matrices.dataNames();
    };
    return hooks;
}

void frmZorv::showContent(const QString& text)
{
    WorksheetHighlighter* colouring = nullptr;
    contentfiles::showContent(*txtF_, text, contentHooks(colouring));
}

bool frmZorv::loadContent(const QString& text)
{
    WorksheetHighlighter* colouring = nullptr;
    contentfiles::OpenHooks hooks = contentHooks(colouring);
    hooks.showProgress = [this](const QString& progress) {
        statBar_->setPanelText(QStringLiteral("hint"), progress);
    };
    return contentfiles::loadContent(*txtF_, text, hooks);
}

bool frmZorv::openContent()
{
    // The file comes in as a new document with its own colouring; the editor shows it only
    // when it is complete. No snapshot is taken on the way, one at the end.
    WorksheetHighlighter* colouring = nullptr;
    contentfiles::OpenHooks hooks = contentHooks(colouring);
    hooks.showProgress = [this](const QString& text) {
        statBar_->setPanelText(QStringLiteral("hint"), text);
    };
    hooks.replaced = [this, adopt = hooks.replaced] {
        adopt();
        connectAutosave();
        autosaveSoon();
    };
    undo_->undoEnabled = false;
    const bool opened = contentfiles::openContent(*txtF_, hooks);
    undo_->undoEnabled = true;
    if (opened)
        recordUndo();
    return opened;
}

bool frmZorv::worksheetCommand(editorKeys::EditorCommand command)
{
    using editorKeys::EditorCommand;
    FindReplaceMain& find = FindReplaceMain::instance();
    switch (command) {
    case EditorCommand::Undo: undo_->undoStep(*txtF_); break;
    case EditorCommand::Redo: undo_->redoStep(*txtF_); break;
    case EditorCommand::Find: find.showFind(txtF_); break;
    case EditorCommand::FindNext: find.findNext(); break;
    case EditorCommand::Replace: find.showReplace(txtF_); break;
    case EditorCommand::OpenContent:
        if (openContent())
            taskCom(taskRefreshEditorFont);
        break;
    case EditorCommand::SaveContentAs: saveContentAs(); break;
    case EditorCommand::PrintContent: contentfiles::printWithDialog(*txtF_); break;
    default: return false;
    }
    return true;
}
