// Any byte sequence as a formula: compile and evaluate it twice with the program's function
// library, and run the text helpers on it. Every input must end in a value or an error text;
// a value is never inf or NaN. The commands that would touch files or open windows (load, save,
// edit, the diagram and the data hosts) are stubs that check what they are given. A long loop
// is stopped as by Escape after a budget of polls or a while, so that every input ends. With
// ZV_FUZZ_REACHED=<file>, the built-in names that the inputs called are added to that file at
// exit (so a -fork run gathers the names of all its jobs there).
#include "engine/diagramhost.h"
#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/parser.h"
#include "engine/valuestack.h"
#include "functions/computation.h"
#include "functions/functionlibrary.h"
#include "functions/functiontable.h"
#include "matrixstore/dataexchange.h"
#include "platform/core/keystate.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void check(double re, double im)
{
    check(std::isfinite(re) && std::isfinite(im));
}

// Escape, pressed once a budget of polls is spent or after a while, as a user would press it
// (long loops look at the key only every so often); it stays down until the next input.
class BudgetEscape final : public keystate::EscapePoller {
public:
    static constexpr int kBudget = 20000;
    static constexpr qint64 kPatienceMs = 2000;
    void restart()
    {
        polls_ = 0;
        since_.start();
    }
    bool escapePressed() override { return ++polls_ > kBudget || since_.elapsed() > kPatienceMs; }

private:
    int polls_ = 0;
    QElapsedTimer since_;
};

// A text argument reaches a command as its index in the text table of the evaluation.
bool isText(const CDoubleStack& stack, double index)
{
    return index >= 0 && index < double(stack.parsstr().size()) && index == std::floor(index);
}

// A number may be anything (the command refuses what it cannot take); a matrix must exist.
bool isValue(const EvalState& state, const StackValue& v)
{
    if (!v.isMatrix)
        return true;
    // A negated matrix name comes as minus its id.
    const double id = std::fabs(v.item);
    return id == std::floor(id) && id < 1e9 && state.matrices.isValidId(int(id));
}

// The program's functions, with the file and window commands replaced by stubs.
class StubbedCommands final : public FunctionDispatcher {
public:
    int functionId(const QString& upperName) const override
    {
        return library_.functionId(upperName);
    }
    RealFunction realFunction(int functionId) const override
    {
        const RealFunction shortcut = library_.realFunction(functionId);
        const auto& table = builtinFunctionTable();
        if (shortcut.apply && functionId >= 0 && size_t(functionId) < table.size())
            reached_.insert(QString::fromLatin1(table[size_t(functionId)].name).toLower());
        return shortcut;
    }
    double ExecFunct(CDoubleStack& stack, int functionId, const QString& funct,
                     CVariables& vars) override
    {
        const QString name = funct.toLower();
        if (library_.functionId(funct) >= 0)
            reached_.insert(name);
        if (name == u"load" || name == u"save")
            return fileCommand(stack, name == u"save");
        if (name == u"edit")
            return editCommand(stack);
        return library_.ExecFunct(stack, functionId, funct, vars);
    }
    // Each job of a -fork run is a process of its own that ends here: its names join those the
    // file holds already, under a lock, so that the file gathers every job's.
    ~StubbedCommands() override
    {
        const QString path = qEnvironmentVariable("ZV_FUZZ_REACHED");
        if (path.isEmpty())
            return;
        QLockFile lock(path + QStringLiteral(".lock"));
        if (!lock.lock())
            return;
        QSet<QString> names = reached_;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            for (const QString& name : QString::fromUtf8(file.readAll()).split(u'\n'))
                if (!name.isEmpty())
                    names.insert(name);
            file.close();
        }
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
            return;
        QStringList sorted(names.begin(), names.end());
        sorted.sort();
        file.write((sorted.join(u'\n') + u'\n').toUtf8());
    }

private:
    // load(file; type; header lines; decimal sign; separator), save(value; file; format;
    // decimal sign; separator): four texts and a value (a number or a matrix that exists).
    static double fileCommand(CDoubleStack& stack, bool save)
    {
        // Too few values (a malformed call) fail as the real command's pops fail.
        const EvalState& state = stack.state();
        StackValue args[5];
        for (int k = 4; k >= 0; --k)
            args[k] = stack.Pop();
        for (int k = 0; k < 5 && state.evalErrorText.isEmpty(); ++k) {
            if ((save && k == 0) || (!save && k == 2))
                check(isValue(state, args[k]));
            else
                check(!args[k].isMatrix && isText(stack, args[k].item));
        }
        stack.state().resultType = ResultType::Command;
        stack.Push(1.0, false, 0.0);
        return 1.0;
    }

    // edit(matrix; mode)
    static double editCommand(CDoubleStack& stack)
    {
        const EvalState& state = stack.state();
        const StackValue mode = stack.Pop();
        const StackValue matrix = stack.Pop();
        check(!state.evalErrorText.isEmpty() || (isValue(state, mode) && isValue(state, matrix)));
        stack.state().resultType = ResultType::Command;
        stack.Push(1.0, false, 0.0);
        return 1.0;
    }

    FunctionLibrary library_;
    mutable QSet<QString> reached_; // built-in names called, for the coverage note
};

// The clipboard holds a small table; every dialog is cancelled; nothing is shown.
class StubDataHost final : public DataExchangeHost {
public:
    QString clipboardText() override { return QStringLiteral("1\t2\n3\t4\n"); }
    void setClipboardText(const QString& text) override { check(text.size() < (1 << 26)); }
    QStringList chooseOpenFiles(const QString& title, const QString&) override
    {
        check(!title.isEmpty());
        return {};
    }
    QString chooseSaveFile(const QString& title, const QString&) override
    {
        check(!title.isEmpty());
        return {};
    }
    void showTextEditor(const QString& text, const QString&, const ColumnLabels&) override
    {
        check(text.size() < (1 << 26));
    }
    SpreadsheetView showInSpreadsheet(const SpreadsheetRows&, const QString&) override { return {}; }
};

// The diagram window: a curve's points are there and its sizes agree.
class StubDiagrams final : public DiagramHost {
public:
    void addNewPlot(EvalState&, const CurveRequest& curve) override
    {
        check(curve.lastIndex < 0 || (size_t(curve.lastIndex) < curve.x.size()
                                      && curve.plotType == 30)
              || (size_t(curve.lastIndex) < curve.x.size()
                  && size_t(curve.lastIndex) < curve.y.size()));
    }
    void setAxisLimits(DiagramAxis, double from, double to) override
    {
        check(std::isfinite(from) && std::isfinite(to));
    }
};

struct Fixture {
    Fixture()
    {
        keystate::setEscapePoller(&escape);
        modParser::initParser(state, 8);
        installComputation(state, &functions);
        state.dataHost = &dataHost;
        state.diagrams = &diagrams;
    }

    // The same names and values before every input, so that an input found failing fails alone.
    void reset()
    {
        escape.restart();
        state.matrices.initMatrixStore();
        state.userVars.Clear();
        state.userVars.Add(QStringLiteral("True"), QStringLiteral("1"), 0, QStringLiteral("True"));
        state.userVars.Add(QStringLiteral("False"), QStringLiteral("0"), 0, QStringLiteral("False"));
        state.userVars.Add(QStringLiteral("u"), QStringLiteral("2*x+1"), 0, QString());
        state.userVars.Add(QStringLiteral("self"), QStringLiteral("self*2"), 0, QString());
        state.userVars.Add(QStringLiteral("h"), QStringLiteral("FFFF"), 3, QString());
        state.userConsts.clear();
        state.userConsts.add(UserConstant{QStringLiteral("g"), QString(), 9.81, 0});
        MatrixField m;
        m.columns.push_back(FieldColumn{QString(), {1.0, 2.0}});
        state.matrices.storeMatrix(state.matrices.getFreeDataSlot(0), m, true,
                                   QStringLiteral("M"));
        state.angleFactor = 1.0;
        state.restrictedEvaluation = false;
        state.holdFlags = {false, true};
    }

    BudgetEscape escape;
    StubbedCommands functions;
    StubDataHost dataHost;
    StubDiagrams diagrams;
    EvalState state;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    EvalState& state = fixture.state;
    if (size > 20000)
        return 0;
    fixture.reset();
    const QString text = size > 0 && data[0] % 2
                             ? QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size))
                             : QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    QString msg, pieces;
    modParser::checkBrackets(text, msg);
    modParser::getBracketArgs(text, 1, u'(', u')', pieces, 2);
    const QString formula = modParser::normalizeFormula(text, size > 1 && data[1] % 2);

    CParser parser(state);
    parser.Variables().Add(QStringLiteral("x"), 0.5);
    state.evalErrorText.clear();
    parser.ParseInfix(formula, QString(), 0, 0, QString(), false);
    if (state.evalErrorText.isEmpty()) {
        double im = 0.0;
        check(parser.Execute(im), im);
        parser.Variables().Add(QStringLiteral("x"), -1e300);
        im = 0.0;
        fixture.escape.restart();
        check(parser.Execute(im), im);
    }

    QString list = QStringLiteral("a=") + text.left(20);
    double im = 0.0;
    fixture.escape.restart();
    const QString result = modParser::evalFormula(state, text, list, false, im);
    if (!result.isEmpty())
        check(result.toDouble(), im);
    return 0;
}
