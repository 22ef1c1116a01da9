#pragma once

class QKeyEvent;

namespace ComBas {

// Whether a key is Alt and a printable character: a mnemonic of a menu, label or button, never
// text. AltGr characters (@, €, {, [, ], }, \) come without Alt, or with Ctrl and Alt together,
// and are text.
bool isAltMnemonicKey(const QKeyEvent& event);

// From now on Alt and a letter typed into a line edit of any window (a dialog's fields, a combo
// box's or spin box's text) triggers the mnemonic of that letter, when one has it, and never
// writes the letter. Calling it again changes nothing.
void keepAltLettersOutOfLineEdits();

} // namespace ComBas
