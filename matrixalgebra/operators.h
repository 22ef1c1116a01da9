#pragma once

#include "engine/evalstate.h"

// The operators "+", "-", "*", "/" and "^" when an operand is a matrix: element-wise sums,
// differences and quotients, the matrix product (two vectors give an inner or outer product),
// products with a number, whole-number powers of square matrices and powers of vectors, all for
// complex matrices as well. Results are temporaries of the store; a temporary operand of a
// matrix-number operation is overwritten by its result. Shape and exponent failures set
// evalErrorText and write nothing back; arithmetic and subscript failures throw
// checked::ArithmeticError. A power polls Escape after each product and shows its progress
// on a long run; Escape stops it with text 3956, writing nothing back.
class MatrixOperators final : public MatrixArithmetic {
public:
    void matrixArithmetic(EvalState& state, double& left, bool& leftIsMatrix, double right,
                          bool rightIsMatrix, double operation, double& leftImag,
                          double rightImag) override;
};

// The program's matrix operators, for EvalState::matrixAlgebra.
MatrixArithmetic& matrixAlgebra();
