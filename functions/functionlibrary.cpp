/*
 * Looks up built-in and extra functions by id or name, runs one against the value stack and turns
 * what it throws into an error text. ExecFunct resolves the entry, run takes the last argument and
 * calls the branch or body, and the result is then read from the stack. Failures other than a
 * cancellation or a failed nested term go to fail, which collects the arguments still on the stack
 * and adds a picture of the call to the message. The constructor fills the table with built-ins
 * ahead of extras, and an id is a position in it.
 */
#include "functions/functionlibrary.h"

#include "functions/calltext.h"
#include "functions/functioncall.h"
#include "functions/families.h"
#include "functions/functiontable.h"
#include "functions/namedmatrixcall.h"

#include "engine/valuestack.h"
#include "math/mathfailure.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "platform/core/stoppablecall.h"
#include "services/numberformat.h"
#include "services/texts.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace {

constexpr double kExpOverflowValue = 1e250;
constexpr int kRestrictedText = 3458; // not allowed in imported data
constexpr int kWorkerEndedText = 3702; // a calculation's process killed from outside
constexpr int kWorkerFailedText = 3820; // a calculation's process crashed inside the call

// Numbers of the platform's failures as the failure handler sees them.
int failureNumber(checked::ArithmeticError::Kind kind)
{
    using Kind = checked::ArithmeticError::Kind;
    switch (kind) {
    case Kind::Overflow: return FailureNumber::Overflow;
    case Kind::OutOfMemory: return 7;
    case Kind::SubscriptOutOfRange: return 9;
    case Kind::DivisionByZero: return 11;
    case Kind::TypeMismatch: return 13;
    case Kind::InvalidArgument: return 5;
    }
    return 5;
}

QString platformText(checked::ArithmeticError::Kind kind)
{
    return ComBas::resText(checked::ArithmeticError(kind).textId());
}

bool isNamedMatrix(const EvalState& state, const QString& funct)
{
    // The bars on both sides make this a match of a whole name: a search for |AB| does not hit
    // |ABC|.
    return state.matrices.dataNameList().contains(QLatin1Char('|') + funct + QLatin1Char('|'),
                                                  Qt::CaseInsensitive);
}

} // namespace

struct FunctionLibrary::Entry {
    QString name;
    // Values the function takes from the stack; 0 means none, and a negative number means that the
    // arguments are followed by their own count.
    int valueCount = 1;
    const char* picture = nullptr;
    Branch branch = nullptr;
    int code = 0;
    std::function<void(FunctionCall&)> body; // extra names
};

FunctionLibrary::FunctionLibrary(std::vector<ExtraFunction> extras)
{
    for (const BuiltinFunction& f : builtinFunctionTable())
        entries.push_back(
            Entry{QString::fromLatin1(f.name), f.valueCount, f.picture, f.branch, f.code, {}});
    for (ExtraFunction& extra : extras)
        entries.push_back(
            Entry{extra.name, extra.valueCount, nullptr, nullptr, 0, std::move(extra.body)});
    // insert replaces an existing key, so walking backwards leaves the lowest index in place; a
    // built-in therefore keeps its name against an extra that repeats it.
    for (int k = int(entries.size()) - 1; k >= 0; --k) // the first of equal names wins
        ids.insert(entries[size_t(k)].name.toCaseFolded(), k);
}

FunctionLibrary::~FunctionLibrary() = default;

int FunctionLibrary::functionId(const QString& upperName) const
{
    return ids.value(upperName.toCaseFolded(), -1);
}

RealFunction FunctionLibrary::realFunction(int functionId) const
{
    if (functionId < 0 || functionId >= int(entries.size())) return {};
    const Entry& e = entries[size_t(functionId)];
    // The branch pointer identifies the family and the code selects the function within it; extras
    // and entries of other families give an empty result.
    if (e.branch == elementary::evaluate) return elementary::realShortcut(e.code);
    return {};
}

int FunctionLibrary::argumentLimit(int functionId) const
{
    if (functionId < 0 || functionId >= int(entries.size())) return -1;
    return entries[size_t(functionId)].valueCount;
}

const FunctionLibrary::Entry* FunctionLibrary::entryOf(int functionId, const QString& funct) const
{
    // An id outside the table falls back to a lookup by name; null remains when that finds
    // nothing, and run then tries the name as a matrix.
    if (functionId < 0 || functionId >= int(entries.size())) functionId = this->functionId(funct);
    return functionId < 0 ? nullptr : &entries[size_t(functionId)];
}

double FunctionLibrary::ExecFunct(CDoubleStack& stack, int functionId, const QString& funct,
                                  CVariables& mVars)
{
    using Kind = checked::ArithmeticError::Kind;
    const Entry* entry = entryOf(functionId, funct);
    FunctionCall call(stack, mVars, funct, hint_);
    try {
        run(call, entry);
    } catch (const NestedTermFailed&) {
        return 0.0;
    } catch (const stoppable::Stopped&) { // Escape, wherever it was noticed
        stack.state().evalErrorText = ComBas::resText(3956);
        return 0.0;
    } catch (const MathFailure& f) {
        return fail(call, entry, FailureNumber::MathDomain, ComBas::resText(f.textId(), f.values()));
    } catch (const FunctionFailure& f) {
        return fail(call, entry, f.number(), f.description());
    } catch (const checked::ArithmeticError& e) {
        return fail(call, entry, failureNumber(e.kind()), ComBas::resText(e));
    } catch (const stoppable::WorkerEnded&) {
        return fail(call, entry, failureNumber(Kind::InvalidArgument),
                    ComBas::resText(kWorkerEndedText));
    } catch (const stoppable::WorkerFailed&) {
        return fail(call, entry, failureNumber(Kind::InvalidArgument),
                    ComBas::resText(kWorkerFailedText));
    } catch (const std::bad_alloc&) {
        return fail(call, entry, failureNumber(Kind::OutOfMemory), platformText(Kind::OutOfMemory));
    } catch (...) { // the numerical library's own failures among them
        return fail(call, entry, failureNumber(Kind::InvalidArgument),
                    platformText(Kind::InvalidArgument));
    }
    bool isMatrix = false;
    double imag = 0.0;
    return stack.Peek(isMatrix, imag);
}

namespace {

// The families that only calculate: the cells of imported data may call them.
bool isPureFamily(Branch branch)
{
    constexpr Branch kPure[] = {elementary::evaluate,   complexparts::evaluate,
                                numberbase::evaluate,   datetime::evaluate,
                                argumentlists::evaluate, gammaerror::evaluate,
                                distributions::evaluate, integralfunctions::evaluate,
                                polynomials::evaluate,  cylinder::evaluate,
                                fieldformulas::evaluate};
    return std::find(std::begin(kPure), std::end(kPure), branch) != std::end(kPure);
}

} // namespace

void FunctionLibrary::run(FunctionCall& call, const Entry* entry) const
{
    // Checked before anything is popped or run. Extras have a null branch and so never count as
    // pure, and a name without an entry, a named matrix included, is refused as well.
    if (call.state().restrictedEvaluation && (!entry || !isPureFamily(entry->branch)))
        FunctionCall::raise(FailureNumber::Restricted, ComBas::resText(kRestrictedText, call.name()));
    // For a variable list this value is the argument count, which fail reads later through last().
    // A name without an entry also gives up one value, which the unknown-name message shows.
    if (!entry || entry->valueCount != 0) call.pop(); // the last argument
    if (entry) {
        if (entry->body)
            entry->body(call);
        else
            entry->branch(call, entry->code);
        return;
    }
    EvalState& state = call.state();
    if (isNamedMatrix(state, call.name()))
        namedMatrixCall(call);
    else
        state.evalErrorText = ComBas::resText(
            3950, QStringList{call.name(), ComBas::messageNumber(call.last().item)});
}

// The failure handler: an overflowing exponential becomes 1E+250; any other failure becomes
// its description followed by the call with its arguments.
double FunctionLibrary::fail(FunctionCall& call, const Entry* entry, int number,
                             const QString& description) const
{
    // EXP gets a substitute pushed as its result and sets the overflow flag, with no error text
    // written here. The return value is still 0, so the substitute is found on the stack only.
    if (number == FailureNumber::Overflow &&
        call.name().compare(QLatin1String("EXP"), Qt::CaseInsensitive) == 0) {
        call.stack().Push(kExpOverflowValue, false, 0.0);
        call.state().overflowReached = true;
        return 0.0;
    }
    // A named matrix used like a function takes its row and column texts.
    const char* const pictureCode = entry ? entry->picture : "T1;T2";
    const int valueCount = entry ? entry->valueCount : 2;
    int count = valueCount;
    // With 5 values at entry and n = 3 on top, the stack holds 4 after the first pop, so n stays 3
    // and count is 4. An n of 1000 is cut to 4, giving 5, which is all there was.
    if (valueCount < 0) // n arguments and then n
        count = int(std::clamp(call.last().item, 0.0, double(call.stack().Count()))) + 1;
    call.takeRest(count);
    // In the decimal sign of the display, its dates as they stand.
    const QString picture = callText(call, pictureCode, valueCount);
    QString tail = ComBas::resText(3937, QStringList{call.name(), picture});
    if (picture.trimmed().isEmpty())
        tail.replace(QLatin1String("%2#&!"), QString()); // CLD() and NOW()
    call.state().evalErrorText = description + tail;
    return 0.0;
}

void FunctionLibrary::addExtrasTo(EngineTables& tables) const
{
    const int builtins = int(builtinFunctionTable().size());
    for (size_t k = size_t(builtins); k < entries.size(); ++k) {
        const Entry& e = entries[k];
        int group = 1;
        // A group fits when its highest argument index plus one equals the value count: 3 values
        // go with a maxArgIndex of 2. Without a match group 1 is used, and of several matches the
        // last wins.
        for (int g = 1; g < 7; ++g)
            if (tables.functionGroups[size_t(g)].maxArgIndex + 1 == e.valueCount) group = g;
        tables.functionGroups[size_t(group)].names.append(e.name);
        tables.functionNameList += e.name + QLatin1Char('|');
        tables.builtinNames.insert(e.name.toCaseFolded());
    }
}

FunctionLibrary& builtinFunctions()
{
    // Built on the first call and shared by later callers; the language guarantees a single
    // initialization even when threads arrive together.
    static FunctionLibrary library;
    return library;
}
