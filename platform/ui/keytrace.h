#pragma once

#include <QLoggingCategory>

class QEvent;
class QObject;

// A trace of the keys and focus changes the window system sends to the program, and of what the
// program does with them, for finding keys that go missing (QT_LOGGING_RULES="zorvan.keys.debug=
// true"). Off, it costs nothing.
Q_DECLARE_LOGGING_CATEGORY(keyTraceLog)

namespace windowsystem {

// Installs the trace of the window system's keys and focus changes when the category is on.
void traceKeys();

// A short description of a key event and where it goes: "press '1' -> QWidget(name)".
QString describeKey(const QEvent& event, const QObject* target);

} // namespace windowsystem
