#include "tests/driver/evaldriver.h"

#include "engine/modparser.h"
#include "engine/startsettings.h"
#include "functions/computation.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/rtfplain.h"
#include "worksheet/crlfpositions.h"
#include "worksheet/longlinelayout.h"
#include "worksheet/worksheeteditor.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QStringList>
#include <new>

namespace {

void applyOptions(EvalState& state, const EvalDriver::Options& options)
{
    ComBas::NumberDisplay& display = ComBas::numberDisplay();
    if (!options.lang.isEmpty())
        ComBas::langOffset = options.lang == QLatin1String("en") ? 3000 : 0;
    if (!options.angle.isEmpty())
        state.angleFactor = options.angle == QLatin1String("deg") ? startsettings::kDegreeFactor : 1.0;
    if (!options.decimal.isEmpty())
        display.decimalMode = options.decimal == QLatin1String("comma") ? 1 : 0;
    if (!options.format.isEmpty())
        display.numberFormat = options.format;
}

// A key press and its release, as the user makes them.
void pressKey(QWidget& editor, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&editor, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&editor, &release);
}

// The line Enter inserted on the last line: the text between the line break that ends the
// typed line and the one that ends the result; line breaks inside it are written as "\n".
QString insertedLine(QString inserted)
{
    if (inserted.startsWith(crlf::lineBreak))
        inserted.remove(0, crlf::lineBreak.size());
    if (inserted.endsWith(crlf::lineBreak))
        inserted.chop(crlf::lineBreak.size());
    inserted.replace(crlf::lineBreak, QLatin1String("\\n"));
    return inserted;
}

// The editor is never shown: a typed line longer than this is laid out once, when Enter asks
// for it, not again at every key (which made a line of kilobytes take seconds per kilobyte).
constexpr int kLaidOutWhileTyping = 256;

// Longer lines are pasted, not typed.
constexpr int kTypedUpTo = 1000;

LongLineLayout* longLineLayout(WorksheetEditor& editor)
{
    return qobject_cast<LongLineLayout*>(editor.document()->documentLayout());
}

}  // namespace

// Keeps the message the evaluation would show instead of showing it.
class EvalDriver::CapturedMessages : public MessageDisplay {
public:
    void showMessage(const QString& body, const QString&, const QString&, const QString&,
                     int) override
    {
        last = body;
    }
    QString last;
};

// The clipboard in memory; no dialogs (they answer as cancelled) and no spreadsheet.
class EvalDriver::MemoryDataHost : public DataExchangeHost {
public:
    QString clipboardText() override { return clipboard; }
    void setClipboardText(const QString& text) override { clipboard = text; }
    QStringList openAnswer;
    QStringList chooseOpenFiles(const QString&, const QString&) override { return openAnswer; }
    QString chooseSaveFile(const QString&, const QString&) override { return {}; }
    void showTextEditor(const QString& text, const QString&, const ColumnLabels&) override
    {
        editorTexts.append(text);
    }
    SpreadsheetView showInSpreadsheet(const SpreadsheetRows&, const QString&) override { return {}; }
    QString clipboard;
    QStringList editorTexts;
};

EvalDriver::EvalDriver(const Options& options)
    : messages_(std::make_unique<CapturedMessages>()),
      dataHost_(std::make_unique<MemoryDataHost>())
{
    modParser::initParser(state_, 8);
    installComputation(state_);
    state_.messages = messages_.get();
    state_.progress = &progress_;
    state_.dataHost = dataHost_.get();
    matrixText_ = std::make_unique<StoreMatrixText>(state_.matrices, &progress_);
    state_.diagrams = &diagrams_;
    startsettings::readEvaluationSettings(state_);
    applyOptions(state_, options);
    editor_ = std::make_unique<WorksheetEditor>(state_);
    editor_->setMatrixTextForm(matrixText_.get());
    if (LongLineLayout* layout = longLineLayout(*editor_))
        layout->setLongLine(kLaidOutWhileTyping);
}

EvalDriver::~EvalDriver() = default;

QString& EvalDriver::clipboard()
{
    return dataHost_->clipboard;
}

QStringList& EvalDriver::openDialogAnswer()
{
    return dataHost_->openAnswer;
}

const QStringList& EvalDriver::editorTexts() const
{
    return dataHost_->editorTexts;
}

QString EvalDriver::evaluateLine(const QString& line)
{
    messages_->last.clear();
    editor_->clear();
    LongLineLayout* layout = longLineLayout(*editor_);
    if (layout)
        layout->setHeld(true);
    if (line.size() > kTypedUpTo) {
        // As users bring such lines: pasted (each typed key would lay the whole line out).
        QGuiApplication::clipboard()->setText(line);
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(editor_.get(), &paste);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(editor_.get(), &release);
    } else {
        for (const QChar c : line)
            pressKey(*editor_, c.toUpper().unicode(), QString(c));
    }
    if (layout)
        layout->setHeld(false);
    const qsizetype typed = crlf::length(*editor_->document());
    pressKey(*editor_, Qt::Key_Return, QStringLiteral("\r"));
    QCoreApplication::sendPostedEvents(editor_.get()); // the keys Enter queued

    QString inserted;
    try {
        inserted = insertedLine(crlf::text(*editor_->document()).mid(typed));
    } catch (const std::bad_alloc&) {
        // The result stands in the sheet; only its copy for the output does not fit.
        return QStringLiteral("! ")
               + ComBas::resText(
                   checked::ArithmeticError(checked::ArithmeticError::Kind::OutOfMemory).textId());
    }
    if (!inserted.isEmpty())
        return inserted;
    if (!messages_->last.isEmpty())
        return QStringLiteral("! ") + ComBas::rtfToPlain(messages_->last);
    return QStringLiteral("-");
}

QString checkOptions(const EvalDriver::Options& options)
{
    struct Choice {
        const char* option;
        const QString& value;
        QStringList allowed;
    };
    const Choice choices[] = {
        {"--lang", options.lang, {"de", "en"}},
        {"--angle", options.angle, {"rad", "deg"}},
        {"--decimal", options.decimal, {"point", "comma"}},
    };
    for (const Choice& c : choices) {
        if (!c.value.isEmpty() && !c.allowed.contains(c.value))
            return QStringLiteral("%1 takes %2, not \"%3\"")
                .arg(QLatin1String(c.option), c.allowed.join(QLatin1Char('|')), c.value);
    }
    return {};
}
