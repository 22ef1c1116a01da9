#include "functions/families.h"
#include "functions/functioncall.h"

#include "engine/evalstate.h"
#include "engine/textargs.h"
#include "math/complexmath.h"
#include "matrixstore/constructors.h"
#include "matrixalgebra/creatematrix.h"
#include "matrixalgebra/norms.h"
#include "matrixalgebra/reductions.h"
#include "platform/core/runtime.h"
#include "platform/core/shownwhole.h"
#include "services/numberformat.h"
#include "services/rtfescape.h"
#include "services/texts.h"

#include <array>
#include <cmath>
#include <limits>

namespace matrixfunctions {

namespace {

using namespace modMathMatrix;

constexpr int kNormType = 4018;
constexpr int kReductionFailed = 4019;
constexpr int kSetDataTypeFailure = 4039;
constexpr int kNotMatrixText = 3944;
constexpr int kFlipDirection = 4041;
constexpr int kFlipDirectionText = 3353; // the directions of flip
constexpr int kBadSize = 4012;
constexpr int kCreateSizeText = 3536;  // rows or columns of create that are no size
constexpr int kLspaceCountText = 3537; // a number of values of lspace that is no size

MatrixStore& storeOf(FunctionCall& call)
{
    return call.state().matrices;
}

// The record of a matrix value and of its imaginary part (none for a real one).
struct MatrixValue {
    int id = 0;
    int imagId = 0;
    MatrixField re;
    MatrixField im;
    const MatrixField* imag() const { return imagId > 0 ? &im : nullptr; }
};

MatrixValue matrixOf(FunctionCall& call, const StackValue& v)
{
    MatrixValue m;
    m.id = rt::clng(v.item);
    m.re = storeOf(call).getMatrix(m.id);
    if (v.complexPart > 0) {
        m.imagId = rt::clng(v.complexPart);
        m.im = storeOf(call).getMatrix(m.imagId);
    }
    return m;
}

// A size as a whole number from 1 on; any other value is refused with the text, which names it.
int sizeOf(double value, int text)
{
    if (const std::optional<double> n = rt::shownWhole(value);
        n && *n >= 1.0 && *n <= double(std::numeric_limits<qint32>::max()))
        return int(*n);
    QString shown = rt::cstr(value);
    if (ComBas::numberDisplay().decimalMode == 1) shown.replace(QLatin1Char('.'), QLatin1Char(','));
    FunctionCall::raise(kBadSize, ComBas::resText(text, shown));
}

void linearSpace(FunctionCall& call)
{
    const double count = call.lastNumber();
    const double end = call.popNumber();
    const double start = call.popNumber();
    const int values = sizeOf(count, kLspaceCountText);
    call.state().resultType = ResultType::MatrixStored;
    const std::array<double, 2> range{start, end};
    MatrixField m = makeMatrix(u"lspace", 0, values - 1, range);
    MatrixStore& store = storeOf(call);
    call.pushMatrix(store.storeMatrix(store.createNewTempMatrix(), std::move(m), false, QString()),
                    0);
}

// Transposes or flips a matrix value in place of a temporary, a number stays as it is.
template <typename Reshape>
void reshape(FunctionCall& call, const StackValue& v, Reshape reshaped)
{
    if (!v.isMatrix) {
        call.stack().Push(v.item, false, v.complexPart);
        return;
    }
    MatrixStore& store = storeOf(call);
    int imagId = 0;
    if (v.complexPart > 0) {
        const int id = rt::clng(v.complexPart);
        imagId = store.storeMatrix(id, reshaped(store.field(id)), false, QString());
    }
    const int id = rt::clng(v.item);
    const int result = store.storeMatrix(id, reshaped(store.field(id)), false, QString());
    call.pushMatrix(result, imagId);
    call.state().resultType = ResultType::MatrixStored;
}

// The direction of flip as flipMatrix reads it: "ud" or "row" reverses the order of the rows,
// "lr", "col" or "column" that of the columns (the words of SUM(A; row)); any other word is
// refused.
QString flipDirection(const QString& typed)
{
    const QString word = typed.trimmed();
    const auto is = [&word](const char* w) {
        return word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    if (is("ud") || is("row"))
        return QStringLiteral("ud");
    if (is("lr") || is("col") || is("column"))
        return QStringLiteral("lr");
    FunctionCall::raise(kFlipDirection, ComBas::resText(kFlipDirectionText, ComBas::rtfEscape(word)));
}

// A number from a matrix argument shows as a number, also when an inner matrix() or lspace()
// set the matrix display.
void numberResult(FunctionCall& call)
{
    call.state().resultType = ResultType::Decimal;
}

// A reduction whose shape test failed: its 0 stays on the stack.
[[noreturn]] void reductionFailed(FunctionCall& call, const ReductionError& e)
{
    call.push(0.0);
    FunctionCall::raise(kReductionFailed, e.text());
}

// tr and length (the Euclidean norm of a row or column).
void traceOrLength(FunctionCall& call, bool trace)
{
    const StackValue v = call.last();
    if (!v.isMatrix) call.refuseNumber();
    const MatrixValue m = matrixOf(call, v);
    double p = 2.0;
    ImaginaryPart imag{m.imag(), 0.0};
    try {
        const double result = matrixFunction(trace ? u"tr" : u"length", m.re, p, imag);
        call.push(result, trace ? imag.result : 0.0);
        numberResult(call);
    } catch (const ReductionError& e) {
        reductionFailed(call, e);
    }
}

void vectorProduct(FunctionCall& call)
{
    const StackValue b = call.last();
    if (!b.isMatrix)
        FunctionCall::raise(kReductionFailed, ComBas::resText(kNotMatrixText, QStringLiteral("2")));
    const StackValue a = call.pop();
    if (!a.isMatrix)
        FunctionCall::raise(kReductionFailed, ComBas::resText(kNotMatrixText, QStringLiteral("1")));
    const MatrixValue x = matrixOf(call, a), y = matrixOf(call, b);
    int imagId = 0;
    try {
        const int id = modMathMatrix::vectorProduct(storeOf(call), x.re, x.imag(), y.re, y.imag(),
                                                    imagId);
        call.pushMatrix(id, imagId);
    } catch (const ReductionError& e) {
        reductionFailed(call, e);
    }
}

bool isNormWord(const QString& type)
{
    for (const char* word : {"rs", "max", "cs", "f", "ss", "zs"})
        if (type.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) return true;
    return false;
}

void norm(FunctionCall& call)
{
    const QString type = call.text(call.last().item).trimmed();
    const StackValue v = call.pop();
    if (!v.isMatrix) {
        call.push(modMathGeneral::Pythag2(v.item, v.complexPart));
        return;
    }
    const MatrixValue m = matrixOf(call, v);
    ImaginaryPart imag{m.imag(), 0.0};
    try {
        // a word first: a name that holds a number does not hide it
        std::optional<double> order;
        if (isNormWord(type)) {
            double unused = 0.0;
            call.push(matrixFunction(QString(type + QStringLiteral("norm")), m.re, unused, imag));
            numberResult(call);
        } else if ((order = call.textNumber(type))) { // "1.5", "1,5", "p", "size(A; 1)"
            double p = *order;
            call.push(matrixFunction(u"norm", m.re, p, imag));
            numberResult(call);
        } else {
            call.push(0.0);
            FunctionCall::raise(kNormType, ComBas::resText(3390, type));
        }
    } catch (const ReductionError& e) {
        reductionFailed(call, e);
    }
}

void create(FunctionCall& call)
{
    const QString typeText = call.text(call.last().item).trimmed();
    const QString colName = call.text(call.popNumber()).trimmed();
    const QString rowName = call.text(call.popNumber()).trimmed();
    const QString formulas = call.text(call.popNumber());
    const double columns = call.popNumber();
    const int rowCount = sizeOf(call.popNumber(), kCreateSizeText);
    const int colCount = sizeOf(columns, kCreateSizeText);
    MatrixField imag;
    bool hasImag = false;
    bool canceled = false;
    const MatrixField m = createMatrix(call.state(), rowCount, colCount, formulas, rowName,
                                       colName, typeText, imag, call.variables(), hasImag, canceled);
    if (canceled) throw EvaluationCanceled();
    if (!call.state().evalErrorText.isEmpty()) { // the formula's own error ends the evaluation
        call.push(0.0);
        return;
    }
    MatrixStore& store = storeOf(call);
    const int id = store.storeMatrix(store.createNewTempMatrix(), m, false, QString());
    call.pushMatrix(id, hasImag ? store.storeMatrix(store.createNewTempMatrix(), imag, false,
                                                    QString())
                                : 0);
}

void setDataType(FunctionCall& call)
{
    QString type = call.text(call.last().item).trimmed();
    if (type.isEmpty()) type = QStringLiteral("yy");
    const StackValue v = call.pop();
    if (!v.isMatrix)
        FunctionCall::raise(kSetDataTypeFailure,
                            ComBas::resText(3322, call.name()));
    MatrixStore& store = storeOf(call);
    store.matrixCommand(QStringLiteral("setDataType"), rt::clng(v.item), type);
    if (v.complexPart > 0)
        store.matrixCommand(QStringLiteral("setDataType"), rt::clng(v.complexPart), type);
    call.push(0.0);
    call.state().resultType = ResultType::Command;
}

void polarForm(FunctionCall& call)
{
    const StackValue v = call.number(call.last());
    if (v.isMatrix) call.refuseMatrix();
    // The value stays the complex number; only its display is the polar form.
    call.push(v.item, v.complexPart);
    call.state().resultType = ResultType::Polar;
}

} // namespace

void evaluate(FunctionCall& call, int code)
{
    switch (code) {
    case Lspace: linearSpace(call); break;
    case Transpose: reshape(call, call.last(), transposeMatrix); break;
    case Tr: traceOrLength(call, true); break;
    case Length: traceOrLength(call, false); break;
    case VecProd: vectorProduct(call); break;
    case Norm: norm(call); break;
    case Flip: {
        const QString direction = flipDirection(call.text(call.last().item));
        reshape(call, call.pop(),
                [&direction](const MatrixField& m) { return flipMatrix(m, direction); });
        break;
    }
    case Euler: polarForm(call); break;
    case Create: create(call); break;
    case SetDataType: setDataType(call); break;
    }
}

} // namespace matrixfunctions
