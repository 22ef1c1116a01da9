// The autosave while the program runs: a short while after the worksheet stopped changing, at
// the latest a few seconds after its first unsaved change however steadily it changes, when the
// desktop saves its session, and when the desktop ends the program.
#include "mainwindow/entryfields.h"
#include "mainwindow/frmzorv.h"
#include "platform/core/keystate.h"
#include "platform/core/programfolder.h"
#include "platform/ui/escapepoller.h"
#include "platform/ui/rtfwriter.h"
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
#include <QTextDocument>

#include <mutex>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kTextAutosaveFailed = 3472;
constexpr int kStyleWarning = 154;
constexpr int kAutosaveNoteRetryMs = 200;
// A larger sheet is not copied at every Enter (a copy of a million characters takes a tenth of
// a second): the autosave, written a few seconds after every change, holds it.
constexpr int kEndSnapshotCharacters = 1 << 18;
// The own end path takes an end request up within this; the watch then writes and ends.
constexpr std::chrono::milliseconds kEndGrace{3000};

std::function<void(const QString&)>& endAtOnce()
{
    static std::function<void(const QString&)> end;
    return end;
}

// The whole file, written beside the autosave and moved over it, without the program's file
// writer: the watch holds every write back while it runs.
bool writeWhole(const QByteArray& path, const QByteArray& bytes)
{
    const QByteArray temporary = path + ".end";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.constData(), path.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

} // namespace

// The sheet as it stood at the last Enter while the autosave does not hold it yet.
struct EndSnapshot {
    std::mutex mutex;
    QByteArray rtf; // empty: the autosave holds the sheet
};

void frmZorv::setEndAtOnce(std::function<void(const QString&)> end)
{
    endAtOnce() = std::move(end);
}

// At every Enter: the sheet as it stands, unless the autosave holds it, for the watch that writes
// it when an end request comes and the evaluation does not take it up within the grace time
// (a loop that never looks at Escape). The watch then ends the program, its lock removed.
void frmZorv::takeEndSnapshot()
{
    if (shutdownRan_ || loading_ || autosaveNotLoaded_)
        return;
    if (!endWatch_) {
        endSnapshot_ = std::make_shared<EndSnapshot>();
        endwatch::Watch::Options watching;
        watching.requested = [before = TerminationSignal::received()] {
            return TerminationSignal::received() > before;
        };
        watching.grace = kEndGrace;
        watching.endNow = [snapshot = endSnapshot_, path = QFile::encodeName(autosavePath()),
                           lock = updater::instanceLockPath(programfolder::path())] {
            {
                const std::lock_guard hold(snapshot->mutex);
                if (!snapshot->rtf.isEmpty())
                    writeWhole(path, snapshot->rtf);
            }
            if (endAtOnce())
                endAtOnce()(lock);
            else
                endwatch::endAndRemoveLock(lock);
        };
        endWatch_ = std::make_unique<endwatch::Watch>(std::move(watching));
        connect(this, &frmZorv::shutdownBegins, this, [this] { endWatch_->standDown(); },
                Qt::DirectConnection);
    }
    const QTextDocument& doc = *txtF_->document();
    const bool held = savedDocument_ == txtF_->document() && savedChanges_ == sheetChanges_;
    QByteArray rtf;
    if (!held && mainwindow::entryIs(6, u"X") && doc.characterCount() <= kEndSnapshotCharacters)
        rtf = rtf::write(doc);
    const std::lock_guard hold(endSnapshot_->mutex);
    endSnapshot_->rtf = std::move(rtf);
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
        if (endSnapshot_ && savedChanges_ == sheetChanges_) {
            const std::lock_guard hold(endSnapshot_->mutex);
            endSnapshot_->rtf.clear(); // older than the file now
        }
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
