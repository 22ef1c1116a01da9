#include "functions/runningterm.h"

#include "engine/sumexpansion.h"
#include "services/names.h"

namespace modMathNumerical::running {

namespace {
constexpr int kMatrixTermText = 3424;
constexpr int kMatrixTermFailure = 4046;
constexpr int kNoNameText = 3541;
constexpr int kNoNameFailure = 4049;
constexpr int kVariableArgument = 2; // the running variable is the second argument
// The variable of a call that leaves it out.
const QString kDefaultVariable = QStringLiteral("x");
} // namespace

QString matrixTermText(const QString& variable)
{
    return ComBas::resText(kMatrixTermText, ComBas::rtfEscape(variable.trimmed()));
}

void refuseMatrixTerm(const QString& variable)
{
    FunctionCall::raise(kMatrixTermFailure, matrixTermText(variable));
}

// The words of the matrix form of SUM and PROD; a blank variable takes the default direction.
bool isDirectionWord(const QString& word)
{
    for (const QLatin1String known : {QLatin1String("all"), QLatin1String("row"),
                                      QLatin1String("col"), QLatin1String("column")})
        if (word.compare(known, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool isRunningName(const QString& variable)
{
    const QString name = variable.trimmed();
    return name.isEmpty() || ComBas::nameFormError(name, name).isEmpty();
}

// The running variable of a term of numbers: the one typed, else "x" (also for a typed text that
// is no name, which requireRunningName refuses).
QString runningName(const QString& variable)
{
    const QString name = variable.trimmed();
    return name.isEmpty() || !isRunningName(name) ? kDefaultVariable : name;
}

void requireRunningName(const QString& function, const QString& variable)
{
    if (isRunningName(variable)) return;
    FunctionCall::raise(kNoNameFailure,
                        ComBas::resText(kNoNameText,
                                        QStringList{ComBas::rtfEscape(variable.trimmed()),
                                                    QString::number(kVariableArgument),
                                                    ComBas::rtfEscape(function),
                                                    ComBas::rtfEscape(loopExample(function))}));
}

TermForm termForm(FunctionCall& call, Term& term, const QString& variable, QString& matrix)
{
    if (!term.compiled()) {
        requireRunningName(call.name(), variable); // a term read for the wrong name fails
        return TermForm::Failed;
    }
    if (const std::optional<QString> caption = term.probe()) {
        if (!variable.trimmed().isEmpty()) refuseMatrixTerm(variable);
        if (caption->isEmpty()) return TermForm::Failed;
        matrix = *caption;
        return TermForm::Matrix;
    }
    requireRunningName(call.name(), variable);
    return TermForm::Numbers;
}

} // namespace modMathNumerical::running
