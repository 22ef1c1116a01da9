// The frame of a compile: the text phases from the formula to the tokenizer.
#include "engine/compiler.h"

#include "engine/enginetext.h"
#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/parser.h"
#include "engine/prepass.h"
#include "engine/sumexpansion.h"

#include <algorithm>
#include <optional>

namespace {

// The fixed text of a formula that refers to its own result (the same in both languages).
const QString circularText = QStringLiteral(
    "\\b\\cf1 Formel kann nicht berechnet werden! \\par\\cf0\\b0 Die Formel enth\u00E4lt "
    "Verweise auf das Ergebnis dieser Formel, wodurch ein Zirkelverweis entsteht. Um die Formel "
    "berechnen zu k\u00F6nnen, m\u00FCssen Sie diesen Zirkelverweis entfernen.");

constexpr int kSecondMarkText = 3382;
constexpr int kCommaListText = 3383;
constexpr int kStrayBlankText = 3358;
constexpr int kJoinedNameText = 3356;
constexpr int kPartedExponentText = 3500;

struct RefusedNumber {
    QString typed; // the number as typed, with a name beside a comma at its ends
    int textId = 0;
};

// Where the next number starts at or after p, past names ("x1") and other characters; the text's
// size when none does.
qsizetype nextNumberStart(const QString& text, qsizetype p)
{
    const qsizetype n = text.size();
    while (p < n) {
        if (isIdentifierChar(text[p]) && !text[p].isDigit()) {
            while (p < n && isIdentifierChar(text[p]))
                ++p;
        } else if (isDigitOrMark(text[p])) {
            return p;
        } else {
            ++p;
        }
    }
    return n;
}

// A number with a second decimal mark ("1.000.000", or "1,2,3" typed for a list) would be read
// up to that mark and the rest dropped, and digits parted by a blank that parts no group of
// three ("2 3", "1, 2") or a comma typed for ";" ("x, 10") would be read as one number; the
// first such number, as typed. Names ("x1") are skipped.
std::optional<RefusedNumber> firstRefusedNumber(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype p = nextNumberStart(text, 0); p < n; p = nextNumberStart(text, p)) {
        const qsizetype start = p;
        const DigitRun run = digitRunAt(text, start);
        p = run.end;
        if (!run.refused())
            continue;
        // A comma at either end takes the name or number beside it into the quote: "x, 10".
        qsizetype from = start, to = p;
        if (!text[from].isDigit()) {
            while (from > 0 && isGroupBlank(text[from - 1]))
                --from;
            while (from > 0 && isIdentifierChar(text[from - 1]))
                --from;
        }
        if (text[to - 1] == QLatin1Char(',')) {
            while (to < n && isGroupBlank(text[to]))
                ++to;
            while (to < n && isIdentifierChar(text[to]))
                ++to;
        }
        RefusedNumber refused{modParser::typedText(text.mid(from, to - from).trimmed()),
                              kCommaListText};
        if (run.strayBlank >= 0 && !run.blankAfterComma && run.marks < 2 && !run.listComma)
            refused.textId = kStrayBlankText;
        else if (!run.comma)
            refused.textId = kSecondMarkText;
        return refused;
    }
    return std::nullopt;
}

bool checkDecimalMarks(EvalState& state, const QString& text)
{
    const std::optional<RefusedNumber> refused = firstRefusedNumber(text);
    if (!refused)
        return true;
    state.evalErrorText = engineText(refused->textId, {shownFormulaText(refused->typed)});
    state.noteFault(EvalFault::Kind::Name, refused->typed);
    return false;
}

// A blank after a name, followed by a name or a number ("a b", "sin 30", "x 2"), would be
// dropped and the two read as one name ("ab", "sin30", "x2"); the first such pair, as typed. A
// number before the blank ("2 x") stays a product, as written without it.
std::optional<QString> firstJoinedName(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype p = 0; p < n;) {
        if (!isIdentifierChar(text[p])) {
            ++p;
            continue;
        }
        const qsizetype start = p;
        bool name = false;
        for (; p < n && isIdentifierChar(text[p]); ++p)
            name = name || !text[p].isDigit();
        qsizetype next = p;
        while (next < n && isGroupBlank(text[next]))
            ++next;
        if (!name || next == p || next >= n || !isIdentifierChar(text[next]))
            continue;
        qsizetype end = next;
        while (end < n && isIdentifierChar(text[end]))
            ++end;
        return modParser::typedText(text.mid(start, end - start));
    }
    return std::nullopt;
}

std::optional<QString> firstPartedExponent(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype p = nextNumberStart(text, 0); p < n; p = nextNumberStart(text, p)) {
        const qsizetype start = p;
        while (p < n && isDigitOrMark(text[p]))
            ++p;
        if (const qsizetype end = partedExponentEnd(text, p); end >= 0)
            return modParser::typedText(text.mid(start, end - start));
    }
    return std::nullopt;
}

// False, with the message textId quoting the slice found and its fault place, when found.
bool refuseFound(EvalState& state, const std::optional<QString>& found, int textId)
{
    if (!found)
        return true;
    state.evalErrorText = engineText(textId, {shownFormulaText(*found)});
    state.noteFault(EvalFault::Kind::Name, *found);
    return false;
}

bool checkPartedExponents(EvalState& state, const QString& text)
{
    return refuseFound(state, firstPartedExponent(text), kPartedExponentText);
}

bool checkJoinedNames(EvalState& state, const QString& text)
{
    return refuseFound(state, firstJoinedName(text), kJoinedNameText);
}

void replaceSymbols(QString& text)
{
    text.replace(QChar(0x00B2), QStringLiteral("^2"));
    text.replace(QChar(0x00B3), QStringLiteral("^3"));
    text.replace(QStringLiteral(">="), OperatorText::greaterEqual);
    text.replace(QStringLiteral("=>"), OperatorText::greaterEqual);
    text.replace(QStringLiteral("<="), OperatorText::lessEqual);
    text.replace(QStringLiteral("=<"), OperatorText::lessEqual);
}

bool hasSumForm(const QString& text)
{
    return text.contains(QStringLiteral("SUM1("), Qt::CaseInsensitive) ||
           text.contains(QStringLiteral("PROD1("), Qt::CaseInsensitive);
}

} // namespace

void normalizeOps(QString& formulaText)
{
    formulaText.replace(QStringLiteral("&&"), QStringLiteral("&"));
    formulaText.replace(QStringLiteral("||"), QStringLiteral("|"));
    formulaText.replace(QStringLiteral("^^"), OperatorText::exclusiveOr);
    // The blanks of typeset text (pasted from a web page: the no-break space, the thin space)
    // go with the blank; the digit groups they part ("1 000") were checked before.
    formulaText.removeIf(isGroupBlank);
}

FormulaCompiler::FormulaCompiler(CParser& p, EvalState& s) : parser(p), state(s) {}

int FormulaCompiler::parseInfix(const QString& typedFormula, const QString& sVariables, int iForm,
                                int iFormType, const QString& pVVars, bool subParsing)
{
    // The minus sign of typeset text (pasted from a web page) is the minus it looks like.
    const QString formula = QString(typedFormula).replace(QChar(0x2212), QLatin1Char('-'));
    parser.lastErrorCode = 0;
    parser.isSubParsing = subParsing;
    parser.realProgram.clear(); // a program only for the last compile, and only a nested one
    if (!subParsing)
        resetEvaluation();
    addPlotVarNames(pVVars);
    takeLocalNames(sVariables, iForm);

    // Typed marks ("°", "¸", "¹", ...) are refused where typed text enters the engine
    // (modParser::refuseReservedMark); the marks here may be those of an enclosing compile,
    // which handed its term on after writing ">=" as "¸".
    if (QString missing; !modParser::checkBrackets(formula, state.evalErrorText, &missing)) {
        if (missing.isEmpty())
            state.noteFault(EvalFault::Kind::SignedExponent, QStringLiteral("^"));
        else
            state.noteFault(EvalFault::Kind::MissingBracket, missing);
        return 0;
    }

    // The working text. Calls are rewritten and arguments split while a "," still stands in
    // them, so the texts moved into the text-argument table keep their decimal commas.
    QString text = formula;
    replaceSymbols(text);
    if (hasSumForm(text) && !readSumBounds(state, parser.Variables(), text))
        return 1;
    bool expandedEarly = false;
    if (hasSumForm(text) &&
        !expandFormsAroundTermCalls(state, parser.Variables(), text, expandedEarly))
        return 1;
    bool countRefused = false;
    if (text.contains(QLatin1Char('(')) && !rewriteFunctionCalls(state, text, &countRefused)) {
        // Commas typed for ";" leave a call short of arguments ("conv(37,6, J, Wh)"): the
        // message names the commas.
        QString typed = formula;
        replaceSymbols(typed);
        if (countRefused && firstRefusedNumber(typed)) {
            state.clearError();
            checkDecimalMarks(state, typed);
        }
        return 0;
    }
    text = modParser::releaseTextArguments(std::move(text)); // none the pre-pass left unread

    // The numbers and names as typed, before SUM1 and PROD1 write their values into the term.
    // A message of the pre-pass (date2num(31.2.2000) is no date) is the one to show.
    if (state.evalErrorText.isEmpty() &&
        (!checkDecimalMarks(state, text) || !checkPartedExponents(state, text) ||
         !checkJoinedNames(state, text)))
        return hasSumForm(text) || expandedEarly ? 1 : 0;
    const SumExpansion sums = expandSumForms(state, parser.Variables(), text);
    const int result = sums.found || expandedEarly ? 1 : 0;
    if (!sums.ok)
        return result;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    text.replace(OperatorText::capitalExponent, OperatorText::exponent);

    if (isCircular(text, iForm, iFormType)) {
        state.evalErrorText = circularText;
        return result;
    }
    if (text.size() > maxFormulaLength)
        state.evalErrorText = sums.found ? writtenOutTooLongText() : engineText(3941);

    normalizeOps(text);
    parser.workingText = text;
    parser.postfixItems.clear();
    parser.choices.clear();
    parser.realProgram.clear();
    parser.stackDepth = 0;
    parser.compiled = true;
    // An overlong text leaves the list empty, so nothing of it is resolved either.
    if (!state.evalErrorText.isEmpty())
        return result;
    const std::vector<CFormItem> tokens = tokenize(text);
    if (state.evalErrorText.isEmpty())
        infixToPostfix(tokens);
    if (subParsing && state.evalErrorText.isEmpty())
        parser.realProgram.build(parser.postfixItems);
    return result;
}

void FormulaCompiler::copyPart(CParser& target, const CParser& source, size_t first, size_t last,
                               const std::vector<FixedPart>& fixed)
{
    const std::vector<CFormItem>& items = source.postfixItems;
    target.Reset();
    if (last >= items.size() || first > last)
        return;
    // Where each item of the part lands: a fixed part's items all on its constant.
    std::vector<size_t> landing(last + 1 - first);
    std::vector<bool> replaced(last + 1 - first, false);
    std::vector<CFormItem> out;
    out.reserve(last + 1 - first);
    for (size_t k = first; k <= last;) {
        const auto part = std::find_if(fixed.begin(), fixed.end(), [k, last](const FixedPart& f) {
            return f.first == k && f.last >= k && f.last <= last;
        });
        if (part != fixed.end()) {
            CFormItem constant;
            constant.ItemType = ItemKind::Number;
            constant.RealValue = part->re;
            constant.ComplexValue = part->im;
            for (size_t j = part->first; j <= part->last; ++j) {
                landing[j - first] = out.size();
                replaced[j - first] = j != part->last;
            }
            out.push_back(constant);
            k = part->last + 1;
            continue;
        }
        landing[k - first] = out.size();
        out.push_back(items[k]);
        out.back().branch = -1;
        out.back().choice = -1;
        ++k;
    }
    // The "if" calls the part keeps, with their branches where they landed.
    for (const BranchChoice& choice : source.choices) {
        const size_t call = choice.end[1];
        if (call < first || call > last || replaced[call - first] ||
            out[landing[call - first]].ItemType != ItemKind::Function)
            continue;
        const int index = int(target.choices.size());
        BranchChoice kept;
        for (size_t side = 0; side < 2; ++side) {
            kept.begin[side] = landing[choice.begin[side] - first];
            out[kept.begin[side]].branch = 2 * index + int(side);
        }
        kept.end[0] = kept.begin[1];
        kept.end[1] = landing[call - first];
        out[kept.end[1]].choice = index;
        target.choices.push_back(kept);
    }
    target.postfixItems = std::move(out);
    std::vector<CFormItem>& list = target.postfixItems;
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].Next_ = i + 1 < list.size() ? &list[i + 1] : nullptr;
        const OpCode next = i + 1 < list.size() ? list[i + 1].opCode : OpCode::None;
        list[i].fuseNext = list[i].ItemType == ItemKind::Number && list[i].ComplexValue == 0.0 &&
                           (next == OpCode::Add || next == OpCode::Subtract ||
                            next == OpCode::Multiply || next == OpCode::Divide ||
                            next == OpCode::Power);
    }
    target.stackDepth = source.stackDepth;
    target.workingText = source.workingText;
    target.locals = source.locals;
    target.hasLocals = source.hasLocals;
    target.isSubParsing = source.isSubParsing;
    target.compiled = true;
    if (target.isSubParsing)
        target.realProgram.build(target.postfixItems);
}

// A top-level compile opens a new evaluation for the whole program.
void FormulaCompiler::resetEvaluation()
{
    state.resultType = 0;
    state.resultComment.clear(); // an old message never comes back with a later command
    state.textArgCount = -1;
    state.defaultColourStyles.clear();
    state.progressDisplay().showProgress(QString(), 0, true);
    state.busyLevel = 0;
    if (!state.continuePlotEvaluation)
        state.holdFlags[1] = true;
    state.continuePlotEvaluation = false;
    state.plotFormulaText.clear();
    state.matrices.beginTopLevelEvaluation();
    state.complexResultFlag = false;
    state.overflowReached = false;
    state.zeroByZero = false;
    state.vectorPowered = false;
    state.slashDatesRead.clear();
    state.matrixCellsLeftOut.clear();
    state.plotSuppressed = false;
}

// Extra plot-variable names from index 5 on; the change stays for the program run.
void FormulaCompiler::addPlotVarNames(const QString& pVVars)
{
    if (pVVars.isEmpty())
        return;
    const QStringList parts = pVVars.split(QLatin1Char('|'));
    QStringList& names = state.tables.plotVarNames;
    while (names.size() < 5)
        names.append(QString());
    names.resize(parts.size() + 5);
    for (qsizetype k = 0; k < parts.size(); ++k)
        if (!parts[k].trimmed().isEmpty())
            names[5 + k] = parts[k];
}

void FormulaCompiler::takeLocalNames(const QString& sVariables, int iForm)
{
    parser.locals.clear();
    parser.hasLocals = iForm == -10 && !sVariables.trimmed().isEmpty();
    if (!parser.hasLocals)
        return;
    for (const QString& part : sVariables.split(QLatin1Char(';')))
        parser.locals.append(part.trimmed());
}

// The worksheet refuses a formula that reads its own result, such as "x1[" in line 1.
bool FormulaCompiler::isCircular(const QString& text, int iForm, int iFormType) const
{
    if (iForm < 0 || iFormType < 0 || iFormType >= state.tables.plotVarNames.size())
        return false;
    const QString reference = state.tables.plotVarNames[iFormType] +
                              QString::number(iForm + 1) + QLatin1Char('[');
    return text.contains(reference, Qt::CaseInsensitive);
}
