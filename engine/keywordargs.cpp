#include "engine/keywordargs.h"

#include "engine/enginetext.h"
#include "engine/evalstate.h"
#include "engine/literalargs.h"
#include "engine/modparser.h"
#include "engine/plotargs.h"
#include "engine/textargs.h"

#include "platform/core/runtime.h"

#include <QHash>

#include <initializer_list>

using namespace callargs;

namespace {

constexpr int kMergeDirectionText = 3355; // neither a matrix nor a direction of merge

void pad(CallArgs& c, std::initializer_list<const char*> defaults)
{
    QStringList texts;
    for (const char* d : defaults)
        texts.append(QString::fromUtf8(d));
    modParser::padArgsDefaults(c.args, int(texts.size()) - 1, texts);
}

void store(CallArgs& c, std::initializer_list<int> positions)
{
    modParser::storeTextArgs(c.state.textArgCount, c.state.textArgs, c.args, positions);
}

// A date or time text becomes its date serial; a date that names no day gets a message.
void toDateSerial(CallArgs& c, int position)
{
    convertDateArgument(c.state, c.args[position], c.name);
}

// The interval of DateAdd, DateDiff and DatePart: a type number stays (the option-word check
// took only 0 .. 9), a word goes into the table without its blanks and quotes and leaves the
// complement of its index (-1 for 0).
void intervalArg(CallArgs& c, int position)
{
    QString& arg = c.args[position];
    if (numberOf(arg))
        return;
    arg = QString::number(~appendToTable(c.state, intervalWord(modParser::typedText(arg))));
}

void fillZeros(CallArgs& c)
{
    lengthenTo(c.args, c.groupLength);
    fillBlanks(c.args, c.groupLength, QStringLiteral("0"));
}

void fillZerosFromTwo(CallArgs& c)
{
    if (c.args.size() >= 2)
        fillZeros(c);
}

void fermiDirac(CallArgs& c) { pad(c, {"", "0", "300", "0"}); }
void boseEinstein(CallArgs& c) { pad(c, {"", "300", "0"}); }
void edit(CallArgs& c) { pad(c, {"", "0"}); }
void argCount(CallArgs& c) { appendArgCount(c.args); }

void lspace(CallArgs& c)
{
    if (c.args.size() < 2)
        return;
    resizeTo(c.args, 3);
    if (isBlank(c.args[2]))
        c.args[2] = QStringLiteral("100");
}

void polynom(CallArgs& c)
{
    if (c.args.size() < 3)
        return;
    fillBlanks(c.args, 2, QStringLiteral("0"));
    appendArgCount(c.args);
}

// Term and variable of the running-variable functions go into the table (the variable of a
// matrix term is its direction word). A variable left out stays blank: the loop takes "x" for a
// term of numbers, the matrix form its default direction.
void sumProd(CallArgs& c)
{
    pad(c, {"", "", "0", "0", "1"});
    typedArgs(c.args, {1});
    store(c, {0, 1});
}

void animate(CallArgs& c)
{
    pad(c, {"", "x", "0", "0", "1", "0.01", "0"});
    typedArgs(c.args, {1});
    store(c, {0, 1});
}

// A variable left out stays blank, as for SUM: diff(M; ; 1) is the matrix form.
void diff(CallArgs& c)
{
    pad(c, {"", "", "0", "1"});
    typedArgs(c.args, {1});
    store(c, {0, 1});
}

void create(CallArgs& c)
{
    pad(c, {"100", "2", "m", "m", "n", "yy"});
    store(c, {2, 3, 4, 5});
}

void chooseColorTable(CallArgs& c)
{
    pad(c, {"rainbow", "1000", "0"});
    store(c, {0, 2});
}

void load(CallArgs& c)
{
    pad(c, {"", "all", "0", "point", "tab"});
    store(c, {0, 1, 3, 4});
}

void save(CallArgs& c)
{
    pad(c, {"", "", "default", "point", "tab"});
    store(c, {1, 2, 3, 4});
}

void size(CallArgs& c)
{
    pad(c, {"", "all"});
    store(c, {1});
}

void flip(CallArgs& c)
{
    pad(c, {"", "ud"});
    store(c, {1});
}

void normKind(CallArgs& c)
{
    pad(c, {"", "1"});
    store(c, {1});
}

void decomp(CallArgs& c)
{
    pad(c, {"", "QR"});
    store(c, {1});
}

void setDataType(CallArgs& c)
{
    pad(c, {"", "yy"});
    store(c, {1});
}

// prefix and conv: the number stays, the two unit names go into the table.
void units(CallArgs& c)
{
    if (c.args.size() >= 3)
        store(c, {2, 1});
}

void fixP(CallArgs& c)
{
    if (c.args.size() < 2)
        return;
    typedArgs(c.args, {1});
    store(c, {1, 0});
    lengthenTo(c.args, 6);
    if (isBlank(c.args[2]))
        c.args[2] = QStringLiteral("1");
    clampDigits(c.args[3], QStringLiteral("6"));
    if (isBlank(c.args[4]))
        c.args[4] = QStringLiteral("1000");
    if (isBlank(c.args[5]))
        c.args[5] = QStringLiteral("1");
}

void twoTexts(CallArgs& c)
{
    resizeTo(c.args, 2);
    store(c, {1, 0});
}

// rename and unitvec have no defaults: a missing argument is left to the count test.
void twoRequiredTexts(CallArgs& c)
{
    if (c.args.size() >= 2)
        twoTexts(c);
}

void viewCurveLegend(CallArgs& c)
{
    resizeTo(c.args, 2);
    if (isBlank(c.args[0]))
        c.args[0] = QStringLiteral("lower center");
    if (isBlank(c.args[1]))
        c.args[1] = QStringLiteral("column");
    store(c, {1, 0});
}

// A direction word of another function (SUM(A; col), flip(A; lr)) that no named matrix, user
// variable, running variable or local bears: merge would take it for a matrix.
bool isForeignDirection(const EvalState& state, const QString& word)
{
    bool direction = false;
    for (const char* w : {"all", "row", "col", "column", "ud", "lr", "right", "top"})
        direction = direction || word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    return direction && !state.matrices.isDataName(word) && !state.userVars.Existence(word) &&
           !state.isScopedName(word);
}

// The matrices, "left" when no direction closes the list, the count; the direction is a text.
// A closing direction word of another function ("col") is refused.
void merge(CallArgs& c)
{
    const QString last = c.args.isEmpty() ? QString() : c.args.last().trimmed();
    if (last.compare(QLatin1String("left"), Qt::CaseInsensitive) != 0 &&
        last.compare(QLatin1String("bottom"), Qt::CaseInsensitive) != 0) {
        if (c.args.size() > 1 && isForeignDirection(c.state, last)) {
            if (c.state.evalErrorText.isEmpty()) {
                c.state.evalErrorText = engineText(kMergeDirectionText, {shownFormulaText(last)});
                c.state.noteFault(EvalFault::Kind::Function, c.name);
            }
            return;
        }
        c.args.append(QStringLiteral("left"));
    }
    appendArgCount(c.args);
    typedArgs(c.args, {int(c.args.size()) - 2});
    moveToTable(c.state, c.args, int(c.args.size()) - 2, growTable(c.state, 1));
}

// Every row is a text, the first with the highest index; the count follows. An empty call is a
// random matrix.
void matrix(CallArgs& c)
{
    if (c.args.isEmpty() || (c.args.size() == 1 && isBlank(c.args[0])))
        c.args = QStringList{QStringLiteral("rand")};
    const int n = int(c.args.size());
    const int top = growTable(c.state, n);
    for (int j = n - 1; j >= 0; --j)
        moveToTable(c.state, c.args, j, top - j);
    appendArgCount(c.args);
}

void dateAdd(CallArgs& c)
{
    if (c.args.size() < 3)
        return;
    toDateSerial(c, 0);
    intervalArg(c, 2);
}

void dateDiff(CallArgs& c)
{
    if (c.args.size() < 3)
        return;
    toDateSerial(c, 0);
    toDateSerial(c, 1);
    intervalArg(c, 2);
}

void datePart(CallArgs& c)
{
    if (c.args.size() < 2)
        return;
    toDateSerial(c, 0);
    intervalArg(c, 1);
}

QHash<QString, ArgLayout> buildLayouts()
{
    const struct {
        const char* name;
        ArgLayout layout;
    } layouts[] = {
        {"f_FD", fermiDirac},
        {"f_BE", boseEinstein},
        {"legendre", fillZerosFromTwo},
        {"hermite", fillZerosFromTwo},
        {"Laguerre", fillZerosFromTwo},
        {"chebyshev", fillZerosFromTwo},
        {"Besself", fillZerosFromTwo},
        {"bessel", fillZerosFromTwo},
        {"incgamma", fillZerosFromTwo},
        {"invincgamma", fillZerosFromTwo},
        {"Airy", fillZeros},
        {"ellipticalint", fillZeros},
        {"expint", fillZeros},
        {"fresnelint", fillZeros},
        {"trigint", fillZeros},
        {"lspace", lspace},
        {"edit", edit},
        {"polynom", polynom},
        {"max", argCount},
        {"min", argCount},
        {"mean", argCount},
        {"ssd", argCount},
        {"DateAdd", dateAdd},
        {"DateDiff", dateDiff},
        {"DatePart", datePart},
        {"SUM", sumProd},
        {"PROD", sumProd},
        {"animate", animate},
        {"diff", diff},
        {"fixP", fixP},
        {"prefix", units},
        {"conv", units},
        {"ChooseColorTable", chooseColorTable},
        {"load", load},
        {"save", save},
        {"size", size},
        {"flip", flip},
        {"norm", normKind},
        {"kond", normKind},
        {"decomp", decomp},
        {"setdatatype", setDataType},
        {"matrix", matrix},
        {"merge", merge},
        {"create", create},
        {"viewColorLegend", twoTexts},
        {"viewCurveLegend", viewCurveLegend},
        {"rename", twoRequiredTexts},
        {"unitvec", twoRequiredTexts},
        {"int", integrationLayout},
        {"plot", curvePlotLayout},
        {"hist", curvePlotLayout},
        {"plotlogy", curvePlotLayout},
        {"plotlogx", curvePlotLayout},
        {"plotlogxy", curvePlotLayout},
        {"plotxy", parametricPlotLayout},
        {"plotpolar", parametricPlotLayout},
        {"plotPC", colorMapLayout},
        {"fillCurve", fillCurveLayout},
    };
    QHash<QString, ArgLayout> table;
    for (const auto& entry : layouts)
        table.insert(QString::fromLatin1(entry.name).toCaseFolded(), entry.layout);
    return table;
}

} // namespace

TypedPositions typedPositions(const QString& name)
{
    static const QHash<QString, TypedPositions> table = [] {
        const struct {
            const char* name;
            std::initializer_list<int> positions;
        } rows[] = {
            {"load", {0, 1, 3, 4}},     {"save", {1, 2, 3, 4}},    {"size", {1}},
            {"flip", {1}},              {"norm", {1}},             {"kond", {1}},
            {"decomp", {1}},            {"setdatatype", {1}},      {"prefix", {1, 2}},
            {"conv", {1, 2}},           {"create", {3, 4, 5}},     {"ChooseColorTable", {0, 2}},
            {"viewColorLegend", {0, 1}}, {"viewCurveLegend", {0, 1}}, {"rename", {0, 1}},
            {"unitvec", {0, 1}},        {"plot", {4, 8}},          {"hist", {4, 8}},
            {"plotlogy", {4, 8}},       {"plotlogx", {4, 8}},      {"plotlogxy", {4, 8}},
            {"plotxy", {8}},            {"plotpolar", {8}},        {"plotPC", {3, 4}},
        };
        QHash<QString, TypedPositions> t;
        for (const auto& row : rows) {
            TypedPositions p;
            for (const int k : row.positions)
                p.positions |= 1u << k;
            t.insert(QString::fromLatin1(row.name).toCaseFolded(), p);
        }
        return t;
    }();
    if (isLiteralCall(name))
        return TypedPositions{0, true};
    return table.value(name.toCaseFolded());
}

ArgLayout argLayoutFor(const QString& name)
{
    static const QHash<QString, ArgLayout> layouts = buildLayouts();
    return layouts.value(name.toCaseFolded(), nullptr);
}

void namedMatrixLayout(CallArgs& c)
{
    resizeTo(c.args, 2);
    fillBlanks(c.args, 2, QStringLiteral("1"));
    store(c, {1, 0});
}
