/*
 * Routes each linear-algebra code to the entry of its family, and itself holds the function that
 * joins two real matrices into one complex matrix. A complex matrix is a pair of store ids, so
 * joining needs no merging of cells.
 */
#include "functions/families.h"
#include "functions/linearalgebrashared.h"

namespace linearalgebra {

using namespace shared;

namespace {

void realToComplex(FunctionCall& call)
{
    // The imaginary part is written second and therefore read first; the texts "2" and "1" name
    // the argument position that is not a matrix.
    const StackValue imag = call.last();
    if (!imag.isMatrix)
        FunctionCall::raise(kRr2cNotMatrix, ComBas::resText(kNotMatrixText, QStringLiteral("2")));
    const StackValue real = call.pop();
    if (!real.isMatrix)
        FunctionCall::raise(kRr2cNotMatrix, ComBas::resText(kNotMatrixText, QStringLiteral("1")));
    const MatrixStore::CommandResult sameSize = call.state().matrices.matrixCommand(
        QStringLiteral("checkSize"), rt::clng(imag.item), QString::number(rt::clng(real.item)));
    if (!sameSize.value.toBool())
        FunctionCall::raise(kRr2cSizes, ComBas::resText(3389));
    // An imaginary-part id of 0 means "real": the matrix in slot 0 goes in as a copy.
    int imagId = rt::clng(imag.item);
    // With real id 3 and imaginary id 0, pushing (3, 0) would yield a real matrix, hence the new
    // id.
    if (imagId == 0) {
        MatrixStore& store = call.state().matrices;
        MatrixField copy = store.getMatrix(0);
        copy.imagIndex = 0;
        imagId = store.storeMatrix(store.createNewTempMatrix(), copy, false, QString());
    }
    call.pushMatrix(rt::clng(real.item), imagId);
}

} // namespace

void evaluate(FunctionCall& call, int code)
{
    switch (code) {
    case Kond: condition(call); break;
    case Det: determinant(call); break;
    case Inv: inverse(call); break;
    case Bidiag: bidiagonal(call); break;
    case Hess: hessenberg(call); break;
    case Decomp: decompose(call); break;
    case Eigval: eigenvalues(call); break;
    case Eigvec: eigenvectors(call); break;
    case Rr2c: realToComplex(call); break;
    }
}

} // namespace linearalgebra
