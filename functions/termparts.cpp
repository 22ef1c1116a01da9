#include "functions/termparts.h"

namespace modMathNumerical::running {

namespace {

// Terms within terms are read no deeper: a loop's term in a loop's term is as far as a part
// that steps is followed.
constexpr int kDeepestInner = 4;

// Each item's value, as the items from where it starts to the item itself, and the values it
// takes (its operands, a call's arguments).
struct ProgramTree {
    std::vector<ProgramSpan> spans;
    std::vector<std::vector<size_t>> operands; // the items that end each operand
    bool whole = false;                        // the program leaves exactly one value
};

ProgramTree treeOf(const std::vector<CFormItem>& items) {
    ProgramTree tree;
    tree.spans.resize(items.size());
    tree.operands.resize(items.size());
    std::vector<size_t> values;
    for (size_t k = 0; k < items.size(); ++k) {
        const std::optional<size_t> taken = valuesTaken(items[k]);
        if (!taken || values.size() < *taken) return tree;
        const size_t count = *taken;
        tree.operands[k].assign(values.end() - long(count), values.end());
        values.resize(values.size() - count);
        tree.spans[k] = {count == 0 ? k : tree.spans[tree.operands[k].front()].first, k};
        values.push_back(k);
    }
    tree.whole = values.size() == 1;
    return tree;
}

bool named(const CFormItem& item, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) {
        return item.Op.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    });
}

bool isStepFunction(const CFormItem& item) {
    return named(item, {"ROUND", "FIX", "num2int", "SGN", "NOT", "delta"});
}

bool isSmoothFunction(const CFormItem& item) {
    return named(item, {"SIN",      "COS",    "TAN",      "COT",    "SEC",    "COSEC",  "EXP",
                        "LN",       "LOG",    "SQR",      "ABS",    "ARCTAN", "ATN",    "ARCSIN",
                        "ARCCOS",   "ARCSEC", "ARCCOSEC", "ARCCOT", "SINH",   "COSH",   "TANH",
                        "SECH",     "COSECH", "COTH",     "ARSINH", "ARCOSH", "ARTANH", "ARSECH",
                        "ARCOSECH", "ARCOTH", "re",       "im",     "conj"});
}

// A comparison, or an operator of whole numbers: its values stand still between steps.
bool isStepOperator(const CFormItem& item) {
    if (item.ItemType != ItemKind::Operator) return false;
    switch (item.opCode) {
    case OpCode::LessEqual:
    case OpCode::GreaterEqual:
    case OpCode::Equal:
    case OpCode::Less:
    case OpCode::Greater:
    case OpCode::IntDivide:
    case OpCode::Remainder:
    case OpCode::And:
    case OpCode::Or:
    case OpCode::Xor:
        return true;
    default:
        return false;
    }
}

std::optional<InnerTerm::Kind> innerKind(const CFormItem& item) {
    if (item.ItemType != ItemKind::Function) return std::nullopt;
    if (named(item, {"SUM"})) return InnerTerm::Kind::Sum;
    if (named(item, {"PROD"})) return InnerTerm::Kind::Product;
    if (named(item, {"int"})) return InnerTerm::Kind::Integral;
    if (named(item, {"diff"})) return InnerTerm::Kind::Derivative;
    return std::nullopt;
}

// The text of a text argument: the item that ends it is its index in the table.
std::optional<QString> textArgument(const EvalState& state, const std::vector<CFormItem>& items,
                                    const ProgramTree& tree, size_t end) {
    if (tree.spans[end].first != end || items[end].ItemType != ItemKind::Number)
        return std::nullopt;
    const double index = items[end].RealValue;
    if (!(index >= 0.0) || index >= double(state.textArgs.size()) || index != std::floor(index))
        return std::nullopt;
    return state.textArgs[qsizetype(index)];
}

// The term and running variable of a call that compiles a term of its own (its first two
// arguments), else nothing.
std::optional<std::pair<QString, QString>> termOfCall(const EvalState& state,
                                                      const std::vector<CFormItem>& items,
                                                      const ProgramTree& tree, size_t k) {
    const std::vector<size_t>& operands = tree.operands[k];
    if (operands.size() < 2) return std::nullopt;
    const std::optional<QString> text = textArgument(state, items, tree, operands[0]);
    const std::optional<QString> variable = textArgument(state, items, tree, operands[1]);
    if (!text || !variable) return std::nullopt;
    return std::pair{*text, runningName(*variable)};
}

// Whether the items of the term read the name, themselves or in the term of a call within it
// whose own variable it is not; outside the spans skipped.
bool readsName(FunctionCall& call, const Term& term, const QString& name, int depth,
               const std::vector<ProgramSpan>& skipped = {}) {
    if (term.recompiled() || !term.compiled()) return true;
    const std::vector<CFormItem>& items = term.program();
    const ProgramTree tree = treeOf(items);
    if (!tree.whole) return true;
    EvalState& state = call.state();
    for (size_t k = 0; k < items.size(); ++k) {
        if (std::any_of(skipped.begin(), skipped.end(),
                        [k](const ProgramSpan& s) { return s.first <= k && k <= s.last; }))
            continue;
        const CFormItem& item = items[k];
        if (item.ItemType == ItemKind::Name && item.Op.compare(name, Qt::CaseInsensitive) == 0)
            return true;
        if (item.ItemType != ItemKind::Function || !(innerKind(item) || named(item, {"fixP"})))
            continue;
        const auto inner = termOfCall(state, items, tree, k);
        if (!inner) return true;
        if (inner->second.compare(name, Qt::CaseInsensitive) == 0) continue;
        if (depth >= kDeepestInner) return true;
        const Term compiled(call, inner->first, inner->second);
        const bool reads = readsName(call, compiled, name, depth + 1);
        state.evalErrorText.clear();
        if (reads) return true;
    }
    return false;
}

TermParts partsOf(FunctionCall& call, const Term& term, int depth) {
    TermParts parts;
    if (term.recompiled() || !term.compiled()) return parts;
    const std::vector<CFormItem>& items = term.program();
    const ProgramTree tree = treeOf(items);
    if (!tree.whole) return parts;
    EvalState& state = call.state();
    const QString& variable = term.variable();
    parts.known = true;
    parts.mayStep = false;
    for (size_t k = 0; k < items.size(); ++k) {
        const CFormItem& item = items[k];
        if (isStepOperator(item) || (item.ItemType == ItemKind::Function && isStepFunction(item))) {
            StepPart part;
            part.span = tree.spans[k];
            parts.parts.push_back(part);
            continue;
        }
        if (item.ItemType != ItemKind::Function) continue;
        if (!isSmoothFunction(item)) parts.mayStep = true;
        if (named(item, {"fixP"})) {
            StepPart part;
            part.span = tree.spans[k];
            part.rounded = true;
            const std::vector<size_t>& operands = tree.operands[k];
            if (operands.size() >= 4) part.digits = tree.spans[operands[3]];
            // The fixed point moves with x where its term reads it.
            if (const auto inner = termOfCall(state, items, tree, k);
                inner && inner->second.compare(variable, Qt::CaseInsensitive) != 0 &&
                depth < kDeepestInner) {
                const Term compiled(call, inner->first, inner->second);
                part.readsVariable = readsName(call, compiled, variable, depth + 1);
                state.evalErrorText.clear();
            }
            parts.parts.push_back(part);
            continue;
        }
        const std::optional<InnerTerm::Kind> kind = innerKind(item);
        if (!kind || depth >= kDeepestInner) continue;
        const auto text = termOfCall(state, items, tree, k);
        if (!text) continue;
        InnerTerm inner;
        inner.kind = *kind;
        inner.call = tree.spans[k];
        for (const size_t end : tree.operands[k])
            inner.arguments.push_back(tree.spans[end]);
        inner.text = text->first;
        inner.variable = text->second;
        // The parts of the inner term that are its own: summed over its range, or taken at the
        // ends of its integral or at its derivative's position.
        const Term compiled(call, inner.text, inner.variable);
        const TermParts within = partsOf(call, compiled, depth + 1);
        state.evalErrorText.clear();
        const int index = int(parts.inner.size());
        bool holds = false;
        for (const StepPart& innerPart : within.parts) {
            if (innerPart.inner >= 0 || innerPart.rounded) continue;
            StepPart part;
            part.span = inner.call;
            part.readsVariable = true;
            part.inner = index;
            part.innerSpan = innerPart.span;
            parts.parts.push_back(part);
            holds = true;
        }
        if (holds) parts.inner.push_back(inner);
    }
    parts.mayStep = parts.mayStep || !parts.parts.empty();
    // The variable read beside the term's own step parts, or in the term of a call within it
    // beside that term's parts.
    std::vector<ProgramSpan> own;
    for (const StepPart& part : parts.parts)
        if (part.inner < 0) own.push_back(part.span);
    parts.movesBesideSteps = false;
    for (size_t k = 0; k < items.size() && !parts.movesBesideSteps; ++k) {
        if (std::any_of(own.begin(), own.end(),
                        [k](const ProgramSpan& s) { return s.first <= k && k <= s.last; }))
            continue;
        const CFormItem& item = items[k];
        if (item.ItemType == ItemKind::Name) {
            parts.movesBesideSteps = item.Op.compare(variable, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!innerKind(item)) continue;
        const auto text = termOfCall(state, items, tree, k);
        if (!text) {
            parts.movesBesideSteps = true;
            continue;
        }
        if (text->second.compare(variable, Qt::CaseInsensitive) == 0) continue;
        const Term compiled(call, text->first, text->second);
        std::vector<ProgramSpan> innerParts;
        if (depth < kDeepestInner)
            for (const StepPart& part : partsOf(call, compiled, depth + 1).parts)
                if (part.inner < 0) innerParts.push_back(part.span);
        parts.movesBesideSteps = readsName(call, compiled, variable, depth + 1, innerParts);
        state.evalErrorText.clear();
    }
    // The variable read where a part is its own: that part reads it.
    for (StepPart& part : parts.parts) {
        if (part.inner >= 0 || part.rounded) continue;
        for (size_t k = part.span.first; k <= part.span.last && !part.readsVariable; ++k) {
            const CFormItem& item = items[k];
            part.readsVariable = (item.ItemType == ItemKind::Name &&
                                  item.Op.compare(variable, Qt::CaseInsensitive) == 0) ||
                                 (innerKind(item).has_value() || named(item, {"fixP"}));
        }
    }
    return parts;
}

} // namespace

TermParts termParts(FunctionCall& call, const Term& term) {
    return partsOf(call, term, 0);
}

PartValues::PartValues(FunctionCall& call, const Term& term, const TermParts& parts,
                       const StepPart& part)
    : call_(call) {
    if (part.inner < 0) {
        terms_.push_back(std::make_unique<Term>(call, term, part.span.first, part.span.last));
        part_ = terms_.back().get();
        usable_ = part_->compiled();
        return;
    }
    const InnerTerm& inner = parts.inner[size_t(part.inner)];
    kind_ = inner.kind;
    // The arguments after the term and its variable: the range, or the position.
    const size_t count = inner.kind == InnerTerm::Kind::Derivative ? 1
                         : inner.kind == InnerTerm::Kind::Integral ? 2
                                                                   : 3;
    if (inner.arguments.size() < 2 + count) return;
    for (size_t i = 2; i < 2 + count; ++i) {
        terms_.push_back(
            std::make_unique<Term>(call, term, inner.arguments[i].first, inner.arguments[i].last));
        if (!terms_.back()->compiled()) return;
        arguments_.push_back(terms_.back().get());
    }
    terms_.push_back(std::make_unique<Term>(call, inner.text, inner.variable));
    const Term& compiled = *terms_.back();
    if (!compiled.compiled()) return;
    terms_.push_back(
        std::make_unique<Term>(call, compiled, part.innerSpan.first, part.innerSpan.last));
    part_ = terms_.back().get();
    usable_ = part_->compiled();
}

PartValues::~PartValues() {
    while (!terms_.empty())
        terms_.pop_back();
    call_.state().evalErrorText.clear();
}

std::vector<std::complex<double>> PartValues::at(double x) {
    if (arguments_.empty()) return {part_->complexAt(x)};
    // (Each argument sets x where the part reads it.)
    std::vector<double> given;
    for (Term* argument : arguments_)
        given.push_back(argument->at(x));
    std::vector<std::complex<double>> values;
    switch (kind_) {
    case InnerTerm::Kind::Derivative:
        values.push_back(part_->complexAt(given[0]));
        break;
    case InnerTerm::Kind::Integral:
        values.push_back(part_->complexAt(given[0]));
        values.push_back(part_->complexAt(given[1]));
        break;
    default: {
        // Every value of the range, as the loop runs them (a range too long to follow fails).
        constexpr double kLongest = 4096.0;
        const double step = given[2] == 0.0 ? 1.0 : given[2];
        if (!(std::fabs((given[1] - given[0]) / step) <= kLongest)) throw TermFailed{};
        try {
            runValues(part_->variable(), given[0], given[1], step,
                      [&](double v) { values.push_back(part_->complexAt(v)); });
        } catch (const FunctionFailure&) {
            throw TermFailed{};
        }
        // (Each value set the variable of the part; x stands as the arguments set it.)
    }
    }
    return values;
}

} // namespace modMathNumerical::running
