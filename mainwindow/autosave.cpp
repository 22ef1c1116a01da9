// The autosave while the program runs: a short while after the worksheet stopped changing, at
// the latest a few seconds after its first unsaved change however steadily it changes, when the
// desktop saves its session, and when the desktop ends the program. Beside it a writer thread
// holds a copy of the sheet from every change and writes it within seconds when the window
// thread cannot (a line that runs long).
#include "mainwindow/entryfields.h"
#include "mainwindow/frmzorv.h"
#include "platform/core/keystate.h"
#include "platform/core/programfolder.h"
#include "platform/ui/displaywatch.h"
#include "platform/ui/escapepoller.h"
#include "platform/ui/rtfwriter.h"
#include "platform/ui/sheetwriter.h"
#include "platform/ui/termsignal.h"
#include "updater/instancelock.h"
#include "worksheet/worksheeteditor.h"

#include "services/rtfescape.h"
#include "services/texts.h"
#include "services/ui/msgdialog.h"

#include <QApplication>
#include <QDir>
#include <QDialog>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>

#include <chrono>
#include <utility>

namespace {

constexpr int kTextAutosaveFailed = 3472;
constexpr int kStyleWarning = 154;
constexpr int kAutosaveNoteRetryMs = 200;
// The own end path takes an end request up within this; the watch then writes and ends.
constexpr std::chrono::milliseconds kEndGrace{3000};
// The end waits this long at most for the writer (a sheet of a hundred megabytes).
constexpr std::chrono::milliseconds kFlushLimit{60000};
// A copy of the sheet takes at most this share of the window thread's time while it changes
// steadily (a sheet of megabytes takes milliseconds to copy).
constexpr qint64 kSnapshotTimeShare = 20;
// Entry 6 is read again after this.
constexpr qint64 kKeepsContentMs = 1000;

std::function<void(const QString&)>& endAtOnce()
{
    static std::function<void(const QString&)> end;
    return end;
}

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The sheet's look as one format: that of its first character.
rtf::PlainLook plainLook(const QTextDocument& doc)
{
    rtf::PlainLook look;
    const QFont font = doc.defaultFont();
    QTextCharFormat format = doc.firstBlock().charFormat();
    if (const QTextBlock::iterator first = doc.firstBlock().begin(); !first.atEnd())
        format = first.fragment().charFormat();
    const QString family = format.property(QTextFormat::FontFamilies).toStringList().value(0);
    look.family = family.isEmpty() ? font.family() : family;
    look.points =
        format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : font.pointSizeF();
    if (format.foreground().style() != Qt::NoBrush)
        look.colour = format.foreground().color();
    look.tabTwips = qRound(doc.defaultTextOption().tabStopDistance() * 15.0);
    return look;
}

} // namespace

void frmZorv::setEndAtOnce(std::function<void(const QString&)> end)
{
    endAtOnce() = std::move(end);
}

bool frmZorv::keepsContent()
{
    const qint64 now = steadyMs();
    if (keepsContentMs_ < 0 || now - keepsContentMs_ >= kKeepsContentMs) {
        keepsContent_ = mainwindow::entryIs(6, u"X");
        keepsContentMs_ = now;
    }
    return keepsContent_;
}

// The writer thread, and the watch that ends the program when an end request is not taken up
// within the grace time (a loop that never looks at Escape) or the display is gone: the
// writer puts the last copy on the disk, the lock goes and the program ends.
void frmZorv::startSheetWriter()
{
    if (sheetWriter_)
        return;
    SheetWriter::Options writing;
    writing.path = autosavePath();
    sheetWriter_ = std::make_shared<SheetWriter>(std::move(writing));
    const auto end = [this, writer = sheetWriter_,
                      lock = updater::instanceLockPath(programfolder::path())] {
        // Qt's own exit at a lost display runs on this thread: the copy a last change left to
        // the timer is taken here.
        if (QThread::currentThread() == thread()) {
            keepsContentMs_ = steadyMs(); // no settings read while the program exits
            handSnapshot(true);
        }
        writer->flush(kFlushLimit);
        if (endAtOnce())
            endAtOnce()(lock);
        else
            endwatch::endAndRemoveLock(lock);
    };
    displaywatch::setEnd(end);
    endwatch::Watch::Options watching;
    watching.requested = [before = TerminationSignal::received()] {
        return TerminationSignal::received() > before;
    };
    watching.endAtOnce = [] { return displaywatch::lost(); };
    watching.grace = kEndGrace;
    watching.save = [writer = sheetWriter_] {
        // The display gone: its end writes and ends, once, whether this watch or Qt's exit on
        // the window thread comes first (the other waits for it).
        if (displaywatch::lost())
            displaywatch::endNow();
        writer->flush(kFlushLimit);
    };
    watching.endNow = [lock = updater::instanceLockPath(programfolder::path())] {
        if (endAtOnce())
            endAtOnce()(lock);
        else
            endwatch::endAndRemoveLock(lock);
    };
    endWatch_ = std::make_unique<endwatch::Watch>(std::move(watching));
    connect(
        this, &frmZorv::shutdownBegins, this, [this] { endWatch_->standDown(); },
        Qt::DirectConnection);
    snapshotTimer_.setSingleShot(true);
    connect(&snapshotTimer_, &QTimer::timeout, this, [this] { handSnapshot(true); });
}

// At every change: a copy of the sheet for the writer thread, which writes it within seconds
// whatever the window thread does. A change that comes before the last copy has paid for
// itself leaves the copy to the timer, to the next change or to the next Enter.
void frmZorv::handSnapshot(bool now)
{
    if (shutdownRan_ || loading_ || autosaveNotLoaded_ || !keepsContent())
        return;
    startSheetWriter();
    if (savedDocument_ == txtF_->document() && savedChanges_ == sheetChanges_)
        return; // the file holds it
    const qint64 at = steadyMs();
    if (!now && at < nextSnapshotMs_) {
        if (!snapshotTimer_.isActive())
            snapshotTimer_.start(int(nextSnapshotMs_ - at));
        return;
    }
    snapshotTimer_.stop();
    const QTextDocument& doc = *txtF_->document();
    SheetWriter::Snapshot snapshot;
    snapshot.text = doc.toRawText();
    // Fonts and colours as the full autosave has them. Taking them reads every line: at Enters
    // that come faster than their share allows, the copy goes in one format and a copy in the
    // sheet's formats follows once it may.
    const qint64 formatsAt = steadyMs();
    if (formatsAt >= nextFormatsMs_) {
        snapshot.formats = rtf::takeFormats(doc);
        nextFormatsMs_ = formatsAt + (steadyMs() - formatsAt) * kSnapshotTimeShare;
    } else {
        snapshot.look = plainLook(doc);
        if (!snapshotTimer_.isActive())
            snapshotTimer_.start(int(nextFormatsMs_ - formatsAt));
    }
    snapshot.change = sheetChanges_;
    sheetWriter_->hand(std::move(snapshot));
    nextSnapshotMs_ = at + (steadyMs() - at) * kSnapshotTimeShare;
}

// At every Enter: the sheet as it stands, the line that runs with it.
void frmZorv::takeEndSnapshot()
{
    handSnapshot(true);
}

void frmZorv::connectAutosave()
{
    autosaveTimer_.setSingleShot(true);
    autosaveTimer_.setInterval(autosaveDelayMs);
    connect(&autosaveTimer_, &QTimer::timeout, this, &frmZorv::autosaveWhenIdle,
            Qt::UniqueConnection);
    autosaveDeadline_.setSingleShot(true);
    connect(&autosaveDeadline_, &QTimer::timeout, this, &frmZorv::autosaveWhenIdle,
            Qt::UniqueConnection);
    connect(txtF_->document(), &QTextDocument::contentsChange, this,
            [this](int, int removed, int added) {
                if (removed || added) {
                    ++sheetChanges_;
                    handSnapshot(false);
                    autosaveSoon();
                }
            });
    connect(qApp, &QGuiApplication::commitDataRequest, this, &frmZorv::autosaveNow,
            Qt::UniqueConnection);
    connect(txtF_, &WorksheetEditor::evaluationStarts, this, &frmZorv::takeEndSnapshot,
            static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection));
    // Closing the window during a calculation ends the program as the desktop's request does.
    EvaluationGuard::onCloseRequest(this, [this] { endOnRequest(); });
}

// The pause starts again with every change; the deadline runs from the first unsaved change. It
// is also checked on every change by keystate::clock(), which tests drive: keys typed faster
// than their lines are evaluated come back to back, each line evaluated as its Enter comes,
// without a return to the event loop that runs timers and queued calls. A due autosave is
// therefore written at the change itself when no evaluation runs, and otherwise at the first
// change after it has ended (or on the event loop, should that come first).
void frmZorv::autosaveSoon()
{
    if (shutdownRan_)
        return;
    const qint64 now = keystate::clock().nowMs();
    if (!autosaveDeadline_.isActive() && !autosaveWaiting_) {
        firstUnsavedMs_ = now;
        autosaveDeadline_.start(autosaveMaxWaitMs);
    } else if (now - firstUnsavedMs_ >= autosaveMaxWaitMs) {
        if (!EvaluationGuard::busy()) {
            autosaveWaiting_ = false;
            writeAutosave(true, true);
        } else {
            autosaveWhenIdle();
        }
        return;
    }
    autosaveTimer_.start();
}

// The timers run out inside an evaluation as well (its Escape polls let them through): the
// autosave then waits until the evaluation has ended, and the file holds its result.
void frmZorv::autosaveWhenIdle()
{
    autosaveTimer_.stop();
    autosaveDeadline_.stop();
    if (autosaveWaiting_)
        return;
    autosaveWaiting_ = true;
    EvaluationGuard::whenIdle(this, [this] {
        if (!std::exchange(autosaveWaiting_, false))
            return; // written at a change meanwhile
        writeAutosave(false, true);
    });
}

void frmZorv::autosaveNow()
{
    writeAutosave(false);
}

void frmZorv::writeAutosave(bool tellFailureLater, bool stoppable)
{
    autosaveTimer_.stop();
    autosaveDeadline_.stop();
    if (shutdownRan_ || !mainwindow::entryIs(6, u"X"))
        return;
    QString error;
    if (saveContent(&error, stoppable)) {
        autosaveFailing_ = false;
        autosaveFailure_.clear();
        return;
    }
    if (autosaveFailing_ || !autosaveFailure_.isEmpty())
        return; // told already, or about to be
    autosaveFailure_ = error.isEmpty() ? QStringLiteral("?") : error;
    if (tellFailureLater)
        QTimer::singleShot(0, this, &frmZorv::tellAutosaveFailure);
    else
        tellAutosaveFailure();
}

// Says why the autosave failed, once, as soon as no calculation, start-up or other question
// holds the window; the end path says it itself.
void frmZorv::tellAutosaveFailure()
{
    if (autosaveFailure_.isEmpty() || shutdownRan_ || modal::programEnding())
        return;
    if (loading_ || EvaluationGuard::busy() || QApplication::activeModalWidget()) {
        QTimer::singleShot(kAutosaveNoteRetryMs, this, &frmZorv::tellAutosaveFailure);
        return;
    }
    const QString text = ComBas::resText(
        kTextAutosaveFailed, {ComBas::rtfEscape(QDir::toNativeSeparators(autosavePath())),
                              ComBas::rtfEscape(autosaveFailure_)});
    autosaveFailure_.clear();
    autosaveFailing_ = true;
    if (ComBas::showMsg(text, QStringLiteral("JJ"), QStringLiteral("NN"), {}, windowTitle(), 1,
                        QStringLiteral("0"), kStyleWarning) == 0)
        saveContentAs();
}

void frmZorv::endOnRequest()
{
    modal::setProgramEnding(true);
    // A running calculation stops as with Escape; the end follows once it has unwound, so that
    // the autosave holds the line it ran on. The sheet as it stands is saved at once as well:
    // whatever happens on the way, the line that runs is kept.
    // During the start-up nobody has typed yet: the saved worksheet stays as it is.
    if (loading_) {
        autosaveNotLoaded_ = true;
        txtF_->holdLongLines();
    }
    // The keys typed but not handed on yet (they wait behind a box or the running line) stand
    // in the sheet as typed, evaluated no more, once no line runs.
    if (!loading_)
        typedAtEnd_ += EvaluationGuard::takeTypedText(txtF_);
    if (EvaluationGuard::busy()) {
        if (loading_)
            endRequested_ = true;
        else
            autosaveNow();
        EvaluationGuard::stop([window = QPointer<frmZorv>(this)] {
            if (window && !window->shutdownRan())
                window->endOnRequest();
        });
    } else if (loading_) {
        endRequested_ = true;
    } else {
        txtF_->typeUnevaluated(std::exchange(typedAtEnd_, {}));
        autosaveNow();
    }
    // A dialog that refuses to go (it is fading) is left; the program ends all the same.
    for (int tries = 0; tries < 8; ++tries) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
    if (!loading_ && !EvaluationGuard::busy())
        CMD_Click(0);
}
