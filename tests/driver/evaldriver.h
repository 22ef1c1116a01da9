#pragma once

#include "diagram/model/diagramslots.h"
#include "engine/evalstate.h"
#include "matrixstore/matrixtext.h"

#include <QString>

#include <memory>

// Types worksheet lines into the real worksheet editor (pastes a line of more than a thousand
// characters, as users bring such lines), presses Enter and gives the one line
// that stands for the outcome: the line Enter inserted (with its leading blank), "! " and the
// plain text of the message shown instead, or "-" when neither happens.
class WorksheetEditor;

class EvalDriver {
public:
    // Display and engine settings that override the program folder's settings.
    struct Options {
        QString lang;     // "de" or "en"; empty keeps the setting
        QString angle;    // "rad" or "deg"
        QString decimal;  // "point" or "comma"
        QString format;   // display format of results (settings entry 51)
    };

    // Reads the settings and user constants of the current program folder as the start-up
    // does, then applies the options.
    explicit EvalDriver(const Options& options);
    ~EvalDriver();

    QString evaluateLine(const QString& line);

    EvalState& state() { return state_; }
    // The clipboard text that load(#) reads and save(...; #) writes.
    QString& clipboard();
    // The files the open dialog of load() answers with (none: cancelled).
    QStringList& openDialogAnswer();
    // The texts edit() sent to new editor windows.
    const QStringList& editorTexts() const;
    // The last progress text, as the status bar would show it.
    const QString& progressText() const { return progress_.shown(); }
    // The diagrams the plot commands draw into (no windows).
    DiagramStore& diagrams() { return diagrams_; }

private:
    class CapturedMessages;
    class MemoryDataHost;

    EvalState state_;
    ProgressText progress_;
    std::unique_ptr<MatrixTextForm> matrixText_;
    DiagramStore diagrams_;
    std::unique_ptr<CapturedMessages> messages_;
    std::unique_ptr<MemoryDataHost> dataHost_;
    std::unique_ptr<WorksheetEditor> editor_;
};

// The option values the driver accepts; an empty text when all are valid, else the complaint.
QString checkOptions(const EvalDriver::Options& options);
