#include "functions/runningterm.h"

namespace modMathNumerical::running {

namespace {
constexpr int kMatrixTermText = 3424;
constexpr int kMatrixTermFailure = 4046;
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

// The running variable of a term of numbers: the one typed, else "x".
QString runningName(const QString& variable)
{
    return variable.trimmed().isEmpty() ? kDefaultVariable : variable;
}

} // namespace modMathNumerical::running
