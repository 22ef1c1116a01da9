/*
 * Turns Qt keys into the key codes, shift states and characters that the worksheet works with. The
 * results of keyCode and shiftState are what keyUpCommand looks up in kShortcuts. Text takes
 * another path: filterText asks keepsTyped whether a mark belongs to a comment or a text argument,
 * and filterKey converts it if not. No state is kept between calls, so the caller passes in the
 * decimal mode and the text before the caret.
 */
#include "worksheet/editorkeys.h"

#include "engine/modparser.h"

namespace editorKeys {
namespace {

constexpr int kF1 = 112;
constexpr int kF2 = 113;
constexpr int kF3 = 114;
constexpr int kF6 = 117;
constexpr int kF8 = 119;
constexpr int kF9 = 120;
constexpr int kF10 = 121;
constexpr int kF11 = 122;
constexpr int kF12 = 123;
constexpr int kAnyShift = -1; // also "any other state" after a row of the same key

struct Shortcut {
    int keyCode;
    int shift;
    EditorCommand command;
};

// Checked in order; the first match wins.
constexpr Shortcut kShortcuts[] = {
    {'F', kCtrl, EditorCommand::Find},
    {kF3, kAnyShift, EditorCommand::FindNext},
    {'H', kCtrl, EditorCommand::Replace},
    {'A', kCtrl, EditorCommand::SelectAll},
    {'A', kCtrl | kShift, EditorCommand::SelectNone},
    {'O', kCtrl, EditorCommand::OpenContent},
    {'S', kCtrl, EditorCommand::SaveContentAs},
    {'P', kCtrl, EditorCommand::PrintContent},
    // The shortcut the menus show beside "clear"; it asks before it clears.
    {'N', kCtrl, EditorCommand::ClearContent},
    {kF1, kAnyShift, EditorCommand::Help},
    {kF2, kShift, EditorCommand::EditorPopup},
    {kF2, kAnyShift, EditorCommand::CommandsPopup},
    {kF8, kAnyShift, EditorCommand::InsertConstant},
    {kF6, kAnyShift, EditorCommand::Keypad},
    {kF9, kAnyShift, EditorCommand::ColourConstants},
    {kF10, kAnyShift, EditorCommand::FunctionMenu},
    {kF11, kAnyShift, EditorCommand::OperatorMenu},
    {kF12, kAlt, EditorCommand::NextAdvert},
    {kF12, kCtrl, EditorCommand::PreviousAdvert},
    {kF12, kAnyShift, EditorCommand::ConstantsMenu},
};

} // namespace

int keyCode(int qtKey)
{
    // Qt numbers the function keys in sequence, so F24 becomes 112 + 23 = 135.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return kF1 + (qtKey - Qt::Key_F1);
    // Qt's values for these keys are the capital letter or the digit itself, as the letter rows of
    // kShortcuts expect.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return kEnter;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

int shiftState(Qt::KeyboardModifiers modifiers)
{
    return (modifiers.testFlag(Qt::ShiftModifier) ? kShift : 0)
           | (modifiers.testFlag(Qt::ControlModifier) ? kCtrl : 0)
           | (modifiers.testFlag(Qt::AltModifier) ? kAlt : 0);
}

bool keepsTyped(const QString& line, qsizetype position)
{
    // Only what stands behind the first apostrophe is comment, so an apostrophe at position itself
    // does not count.
    const qsizetype comment = line.indexOf(QLatin1Char('\''));
    if (comment >= 0 && comment < position)
        return true;
    return modParser::isTextArgumentAt(line, position);
}

int filterKey(int keyAscii, int decimalMode, bool asTyped)
{
    if (!asTyped) {
        if (decimalMode == 1 && keyAscii == '.')
            return ',';
        if (decimalMode != 1 && keyAscii == ',')
            return '.';
        if (keyAscii == '*')
            return 0x00B7; // middle dot
    }
    // Every other character reaches the line as typed, as it does pasted: one the formulas
    // have no use for ("€", "@") gets the line's message, never a silent other reading.
    return keyAscii;
}

QString filterText(const QString& text, int decimalMode, const QString& linePrefix)
{
    // filterKey can change only these characters, so the line is not parsed for the others.
    static const QString converted = QStringLiteral(".,*");
    QString kept;
    kept.reserve(text.size());
    // The current line as converted so far; a mark is judged by what stands before it. In mode 1,
    // "2.5*x '1.5" gives "2,5·x '1.5", provided modParser sees no text argument there.
    QString line = linePrefix;
    for (const QChar c : text) {
        const bool asTyped = converted.contains(c) && keepsTyped(line, line.size());
        const int code = filterKey(c.unicode(), decimalMode, asTyped);
        if (code == 0)
            continue;
        kept += QChar(code);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            line.clear();
        else
            line += QChar(code);
    }
    return kept;
}

std::optional<EditorCommand> keyUpCommand(int keyCode, int shift)
{
    for (const Shortcut& s : kShortcuts) {
        // Without kAnyShift the state must match exactly: Ctrl+Shift+A is 3, so it passes the Ctrl
        // row (2) and takes SelectNone. A kAnyShift row has to follow the other rows of its key,
        // or it would hide them.
        if (s.keyCode == keyCode && (s.shift == kAnyShift || s.shift == shift))
            return s.command;
    }
    return std::nullopt;
}

} // namespace editorKeys
