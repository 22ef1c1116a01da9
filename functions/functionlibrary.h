#pragma once

#include "engine/evalstate.h"

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

class FunctionCall;
class StatusHint;
struct BuiltinFunction;

// A built-in name added after the program's own, for tests that need a function of their own
// (one that loops and polls Escape, one that sets a result type).
struct ExtraFunction {
    QString name;
    int valueCount = 1; // values taken from the stack, the last one by the dispatcher
    std::function<void(FunctionCall&)> body;
};

// The dispatcher behind CDoubleStack::ExecFunct: takes a built-in's arguments from the stack,
// runs the branch of its family and leaves one result. A name that is no built-in may be a
// named matrix used like a function; any other name is reported as not existing. Every
// failure of a branch becomes evalErrorText, followed by the picture of the call.
class FunctionLibrary final : public FunctionDispatcher {
public:
    explicit FunctionLibrary(std::vector<ExtraFunction> extras = {});
    ~FunctionLibrary() override;

    int functionId(const QString& upperName) const override;
    RealFunction realFunction(int functionId) const override;
    int argumentLimit(int functionId) const override;
    double ExecFunct(CDoubleStack& stack, int functionId, const QString& funct,
                     CVariables& mVars) override;

    // The status-bar panel that element-wise loops write their progress to (none by default).
    void setStatusHint(StatusHint* hint) { hint_ = hint; }

    // Makes the extra names function names for the parser.
    void addExtrasTo(EngineTables& tables) const;

private:
    struct Entry;

    const Entry* entryOf(int functionId, const QString& funct) const;
    void run(FunctionCall& call, const Entry* entry) const;
    double fail(FunctionCall& call, const Entry* entry, int number,
                const QString& description) const;

    std::vector<Entry> entries;
    QHash<QString, int> ids; // case-folded name to index in entries
    StatusHint* hint_ = nullptr;
};

// The program's dispatcher, with the built-in names only.
FunctionLibrary& builtinFunctions();
