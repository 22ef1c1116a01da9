#pragma once

#include <QString>
#include <QTextFormat>
#include <Qt>

#include <optional>

// The worksheet's keys as its handlers see them: key codes (F1 = 112, Enter = 13, letters as
// capitals) with a shift state (1 Shift, 2 Ctrl, 4 Alt), and character codes.
namespace editorKeys {

inline constexpr int kEnter = 13;
inline constexpr int kShift = 1;
inline constexpr int kCtrl = 2;
inline constexpr int kAlt = 4;

// The key code of a Qt key (0 for keys without one), and the shift state of modifiers.
int keyCode(int qtKey);
int shiftState(Qt::KeyboardModifiers modifiers);

// Whether a character typed at position of line stays as typed: it belongs to a comment or to
// a text argument (a file name, an option word).
bool keepsTyped(const QString& line, qsizetype position);
// A typed character as the worksheet takes it: the decimal key gives the display separator
// (decimalMode 1: ","; else "."), "*" the middle dot, unless asTyped; any other character
// stays.
int filterKey(int keyAscii, int decimalMode, bool asTyped = false);
// The character format property of a decimal mark that the worksheet wrote for another typed
// one: the typed mark, which a line that fails gets back.
inline constexpr int kTypedMarkProperty = QTextFormat::UserProperty + 1;
// filterKey over a text that arrives in one piece (input methods, composed keys), typed at the
// end of linePrefix.
QString filterText(const QString& text, int decimalMode, const QString& linePrefix = {});

// What a key release in the worksheet asks the main window for.
enum class EditorCommand {
    Undo,
    Redo,
    Find,
    FindNext,
    Replace,
    SelectAll,
    SelectNone,
    OpenContent,
    SaveContentAs,
    PrintContent,
    ClearContent,
    Help,
    EditorPopup,     // the editor's pop-up menu
    CommandsPopup,   // the pop-up under the commands button
    InsertConstant,  // the dialog that inserts a constant
    Keypad,          // on-screen keypad on or off
    ColourConstants, // pop-up of the colour constants
    FunctionMenu,
    OperatorMenu,
    NextAdvert,
    PreviousAdvert,
    ConstantsMenu,
};

// The shortcut of a key release, if any. Ctrl+T has none: there is no colour-key
// transparency to switch on this platform.
std::optional<EditorCommand> keyUpCommand(int keyCode, int shift);

} // namespace editorKeys
