#pragma once

// What a compiled term holds, read from its program: the parts whose values stand still
// between steps, the terms of the calls within it that compile a term of their own, and
// whether it reads its variable beside its steps.

#include "functions/runningterm.h"

#include <memory>

namespace modMathNumerical::running {

// The items first .. last of a compiled term's program, which compute one value.
struct ProgramSpan {
    size_t first = 0;
    size_t last = 0;
    bool holds(const ProgramSpan& other) const {
        return first <= other.first && other.last <= last;
    }
};

// A call within the term that compiles a term of its own when it runs: a sum or a product
// over its running variable, an integral over its variable, a derivative at its position.
struct InnerTerm {
    enum class Kind { Sum, Product, Integral, Derivative };
    Kind kind = Kind::Sum;
    ProgramSpan call;
    std::vector<ProgramSpan> arguments;
    QString text;
    QString variable;
};

// A part of the term whose values stand still between steps: a call of a step function, a
// comparison, an operator of whole numbers, or a fixed point (its steps are the rounding of a
// smooth value, whose slope is the derivative's).
struct StepPart {
    ProgramSpan span; // in the term's program: for a part of an inner term, the inner call
    bool readsVariable = false;
    bool rounded = false;              // a fixed point rounded to its digits
    std::optional<ProgramSpan> digits; // the fixed point's digits argument, if given
    int inner = -1;                    // the inner term that holds it (-1: the term's own)
    ProgramSpan innerSpan;             // its span in the inner term's program
};

struct TermParts {
    bool known = false;  // the program was read; else nothing is known and the term may step
    bool mayStep = true; // step parts, or a call of a name other than the elementary functions
    bool movesBesideSteps = true; // it reads its variable outside its step parts
    std::vector<StepPart> parts;
    std::vector<InnerTerm> inner;
};

// One walk over the term's program (and over those of the terms within it).
TermParts termParts(FunctionCall& call, const Term& term);

// The values of a step part next to x: of the part itself, or of an inner term's part at
// every value its variable takes there (every value of a sum's range, both ends of an
// integral, a derivative's position). Throws TermFailed where the part fails.
class PartValues {
public:
    PartValues(FunctionCall& call, const Term& term, const TermParts& parts, const StepPart& part);
    ~PartValues();
    PartValues(const PartValues&) = delete;
    PartValues& operator=(const PartValues&) = delete;

    bool usable() const { return usable_; }
    std::vector<std::complex<double>> at(double x);

private:
    FunctionCall& call_;
    bool usable_ = false;
    InnerTerm::Kind kind_ = InnerTerm::Kind::Sum;
    // Made and dropped in this order: a term's running variable is put back when it ends.
    std::vector<std::unique_ptr<Term>> terms_;
    Term* part_ = nullptr;
    std::vector<Term*> arguments_;
};

} // namespace modMathNumerical::running
