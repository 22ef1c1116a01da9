/*
 * Puts texts into editor windows, moves them to and from files, and turns a text back into a
 * matrix. The window slots and the current index belong to the caller and are changed in place.
 * Reading and writing share one retry loop, which shows a failure and repeats the step until it
 * succeeds or the user gives up. A text becomes a matrix by way of the ordinary load formula: for
 * its duration the evaluation state's data host is replaced by one that offers the text as the
 * clipboard.
 */
#include "toolwindows/texteditor.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "matrixstore/dataexchange.h"
#include "platform/core/ansi.h"
#include "platform/core/atomicwrite.h"
#include "platform/core/boundedread.h"
#include "services/desktop.h"
#include "services/readfailure.h"
#include "services/runtimeerror.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "toolwindows/editor.h"
#include "worksheet/linestatements.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace modTextEditor {
namespace {

constexpr int kReading = 3410, kWriting = 3418;
constexpr int kCannotOpen = 3405; // "Cannot open %1: %2"
constexpr int kEditorTitle = 1956; // "Daten/Matrix bearbeiten"
constexpr int kMessageStyle = 103;

// The retry loop of one file step: true when the step succeeded, false when the user gave it
// up (OK, Cancel or the close box).
template <typename Step>
bool withRetry(Step step)
{
    for (;;) {
        // A step reports success as nullopt. Retry runs it again from its beginning, so it must
        // not rely on what a failed attempt left behind.
        if (const auto failure = step(); !failure)
            return true;
        else if (failure->ask() != ComBas::AnswerRetry)
            return false;
    }
}

struct FileFailure {
    int number;
    QString prompt;
    int action;
    QString path;
    int ask() const
    {
        return ComBas::showRuntimeError(prompt, number, ComBas::resText(action),
                                        QDir::toNativeSeparators(path));
    }
};

// The clipboard of the import is the editor's text; everything else goes to the program's host.
class TextAsClipboard final : public DataExchangeHost {
public:
    TextAsClipboard(DataExchangeHost* host, QString text) : host_(host), text_(std::move(text)) {}

    QString clipboardText() override { return text_; }
    QString clipboardName() override { return ComBas::resText(kEditorTitle); }
    // Dropped, so that an evaluation running on this host cannot replace the user's clipboard.
    void setClipboardText(const QString&) override {}
    QStringList chooseOpenFiles(const QString& title, const QString& startPath) override
    {
        return host_ ? host_->chooseOpenFiles(title, startPath) : QStringList();
    }
    QString chooseSaveFile(const QString& title, const QString& startPath) override
    {
        return host_ ? host_->chooseSaveFile(title, startPath) : QString();
    }
    void showTextEditor(const QString& text, const QString& name,
                        const ColumnLabels& labels) override
    {
        if (host_)
            host_->showTextEditor(text, name, labels);
    }
    SpreadsheetView showInSpreadsheet(const SpreadsheetRows& rows, const QString& sheetName) override
    {
        return host_ ? host_->showInSpreadsheet(rows, sheetName) : SpreadsheetView();
    }

private:
    DataExchangeHost* host_;
    QString text_;
};

} // namespace

frmEditor* showTextEditor(const EditorWindows& windows, int index, const QString& text,
                          const QString& tag, const ColumnLabels& labels)
{
    std::vector<QPointer<frmEditor>>& forms = windows.forms;
    int& current = windows.curEditor;
    const auto loaded = [&](std::size_t slot) { return forms[slot] && forms[slot]->isLoaded(); };
    if (index == -1) {
        // A matrix shown again goes to the window that shows it already.
        std::size_t slot = 0;
        // The whole list is searched for the tag before a free slot is considered. With slots A,
        // free, B the tag B gives slot 2; the tag C runs to the end, starts over and stops at slot
        // 1. Were that slot loaded too, slot 3 would be added.
        while (slot < forms.size() && !(loaded(slot) && !tag.isEmpty() && forms[slot]->tag() == tag))
            ++slot;
        if (slot == forms.size())
            slot = 0;
        while (slot < forms.size() && loaded(slot) && !(!tag.isEmpty() && forms[slot]->tag() == tag))
            ++slot;
        if (slot == forms.size())
            forms.emplace_back();
        current = int(slot);
    } else {
        if (forms.empty())
            forms.emplace_back();
        // The index may not fit the slots there are: 5 with two slots becomes 1, and a negative
        // one becomes 0.
        current = std::clamp(current, 0, int(forms.size()) - 1);
    }
    const std::size_t slot = std::size_t(current);
    if (!loaded(slot)) {
        // An unloaded window may still exist in the slot; it is destroyed before its place is
        // taken. For an empty slot the pointer is null and the delete does nothing.
        delete forms[slot].data();
        auto* editor = new frmEditor(windows.host, current, ComBas::appWindows().mainWindow);
        forms[slot] = editor;
        editor->load();
    }
    frmEditor* editor = forms[slot];
    editor->showText(text, tag, labels);
    editor->taskCom(frmEditor::taskUpdateCaption);
    return editor;
}

QString lineBreakOf(const QString& text)
{
    const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    // Two characters are compared so that CR LF is not taken for a lone CR: "a\r\nb" gives CR LF,
    // "a\rb" gives CR.
    if (at < 0 || text.mid(at, 2) == u"\r\n")
        return QStringLiteral("\r\n");
    return text.mid(at, 1);
}

std::optional<QString> readTextFile(const QString& path)
{
    QByteArray bytes;
    const bool read = withRetry([&]() -> std::optional<FileFailure> {
        boundedread::Result result = boundedread::readFile(path, boundedread::kContentBound);
        if (const auto* failure = std::get_if<boundedread::Failure>(&result)) {
            if (failure->kind == boundedread::Failure::Missing)
                return FileFailure{53, {}, kReading, path};
            return FileFailure{57, ComBas::readFailureText(*failure, boundedread::kContentBound),
                               kReading, path};
        }
        bytes = std::get<QByteArray>(std::move(result));
        return std::nullopt;
    });
    if (!read)
        return std::nullopt;
    return ansi::decodePlainText(bytes);
}

bool writeTextFile(const QString& path, const QString& text)
{
    // Encoded once, before the loop, so that a retry writes the same bytes.
    const QByteArray bytes = ansi::encodePlainText(text);
    return withRetry([&]() -> std::optional<FileFailure> {
        const atomicwrite::Result written = atomicwrite::writeFile(path, bytes);
        if (written)
            return std::nullopt;
        if (!written.opened)
            return FileFailure{
                70,
                ComBas::resText(kCannotOpen,
                                {QDir::toNativeSeparators(path), ComBas::writeFailureText(written)}),
                kWriting, path};
        return FileFailure{written.error == QFileDevice::ResourceError ? 61 : 57, written.systemText,
                           kWriting, path};
    });
}

bool variableFromText(EvalState& state, const QString& text, const QString& name,
                      const ColumnLabels& labels)
{
    if (!name.trimmed().isEmpty()) {
        // A refusal returns before the evaluation state's host and target are touched. A blank
        // name skips the check because it stands for the default target.
        if (const QString refusal = lineStatements::acceptName(state, name); !refusal.isEmpty()) {
            state.messageDisplay().showMessage(refusal, QStringLiteral("OO"), QString(),
                                               QStringLiteral("0"), kMessageStyle);
            return false;
        }
    }
    TextAsClipboard host(state.dataHost, text);
    DataExchangeHost* const programHost = state.dataHost;
    // The replacement lives on this stack frame, so the program's host must be back in place
    // before the function returns; an early return in between would leave a dangling pointer.
    state.dataHost = &host;
    state.evalErrorText.clear();
    state.assignTarget = name;
    QString varList;
    double imagPart = 0.0;
    modParser::evalFormula(state, modParser::normalizeFormula(QStringLiteral("load(#)"), true),
                           varList, true, imagPart);
    // Success is read from two traces: no error text, which was cleared beforehand, and a target
    // that is empty after the evaluation. A target still set means that the assignment did not
    // take place.
    const bool stored = state.evalErrorText.isEmpty() && state.assignTarget.isEmpty();
    state.assignTarget.clear();
    state.dataHost = programHost;
    // The text holds the cells only: the matrix it came from gives back its data type and its
    // columns' headers, while the columns are still those it had.
    if (stored && !labels.headers.isEmpty()) {
        const QString target = name.trimmed().isEmpty() ? QStringLiteral("ans") : name.trimmed();
        if (const std::optional<int> id = state.matrices.findMatrix(target)) {
            MatrixField& field = state.matrices.mutableField(*id);
            // Headers go by position. If an edit turned three columns into four, none is copied
            // and the new matrix keeps what the import gave it.
            if (field.columnCount() == labels.headers.size()) {
                field.dataType = labels.dataType;
                for (int c = 0; c < field.columnCount(); ++c)
                    field.columns[size_t(c)].header = labels.headers[c];
            }
        }
    }
    return stored;
}

} // namespace modTextEditor
