// A term compiled once and run again and again, as a loop or a plot runs it, sees every change
// made between two runs: each change, then the next run's outcome, against the outcome of the
// same formula compiled afresh as a worksheet line.

#include "functions/tests/functionsfixture.h"

#include <bit>
#include <functional>

namespace {

struct Outcome {
    std::vector<quint64> bits; // the value's parts, or a matrix result's cells
    bool matrix = false;
    QString error;
    int lastError = 0;

    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o)
{
    os << (o.matrix ? "matrix" : "value");
    for (const quint64 b : o.bits)
        os << ' ' << std::bit_cast<double>(b);
    return os << " error " << o.lastError << " '" << o.error.toStdString() << "'";
}

class BoundTermTest : public FunctionsTest {
protected:
    // One run with whatever error is pending; the pending error is put back afterwards.
    Outcome run(CParser& parser)
    {
        const QString pending = state.evalErrorText;
        double im = 0.0;
        const double re = parser.Execute(im);
        Outcome o{{}, parser.ResultIsMatrix(), state.evalErrorText, parser.LastError()};
        if (o.matrix && o.error.isEmpty()) {
            for (const int id : {int(re), int(im)})
                if (id > 0)
                    for (const std::vector<double>& column : valuesOf(id))
                        for (const double v : column)
                            o.bits.push_back(std::bit_cast<quint64>(v));
        } else {
            o.bits = {std::bit_cast<quint64>(re), std::bit_cast<quint64>(im)};
        }
        state.evalErrorText = pending;
        return o;
    }

    // The formula compiled as a worksheet line with table, under the same pending error.
    Outcome fresh(const QString& formula, const QString& locals, CVariables& table)
    {
        const QString pending = state.evalErrorText;
        state.evalErrorText.clear();
        CParser parser(state);
        parser.setVariables(table);
        parser.ParseInfix(modParser::normalizeFormula(formula, true), locals, -10, 0, QString(),
                          false);
        EXPECT_EQ(state.evalErrorText, QString()) << formula.toStdString();
        state.evalErrorText = pending;
        return run(parser);
    }

public:
    void setDegrees() { degrees(); }
    void setRadians() { state.angleFactor = 1.0; }
    void storeX() { namedMatrix(QStringLiteral("X"), {{2.5}, {-1.0}}); }
    void storeK() { namedMatrix(QStringLiteral("K"), {{2.5}}); }
    void deleteX() { state.matrices.deleteMatrix(QStringLiteral("X")); }
    void pend() { state.evalErrorText = QStringLiteral("pending"); }
    void readOther() { read = &other; }

    CVariables table;
    CVariables other;
    CVariables* read = &table; // the table the term reads
};

struct Change {
    const char* what;
    std::function<void(BoundTermTest&)> before; // made before the term is bound
    std::function<void(BoundTermTest&, CParser&)> change;
    const char* formula = nullptr; // else each of the formulas below
    const char* locals = "";
};

TEST_F(BoundTermTest, EveryChangeIsSeenByTheNextRun)
{
    using T = BoundTermTest;
    const QString x = QStringLiteral("x");
    const auto addMany = [](CVariables& v) {
        for (int n = 0; n < 100; ++n)
            v.Add(QStringLiteral("v%1").arg(n), n);
    };
    // A variable and a constant alone, a power of two as divisor, steps, functions with a form
    // for radians, and complex values.
    const char* const formulas[] = {"x+1",          "x/4",          "x*x-3*x", "sin(x)+x",
                                    "cos(sin(x)*x)", "(x+2*i)*(x-i)", "(x-i)/2"};
    const std::vector<Change> changes{
        {"a value set in its slot", {},
         [&](T& t, CParser&) { t.table.setValueAt(t.table.slotOf(x), 2.25); }},
        {"a value assigned by name", {}, [&](T& t, CParser&) { t.table.setValue(x, 1e300); }},
        {"names added, the table grown", {},
         [&](T& t, CParser&) {
             addMany(t.table);
             t.table.setValue(x, 7.0);
         }},
        {"the variable removed", {}, [&](T& t, CParser&) { t.table.Remove(x); }},
        {"removed and added in another slot", {},
         [&](T& t, CParser&) {
             t.table.Remove(x);
             t.table.Add(QStringLiteral("a"), 1.0);
             t.table.Add(x, 5.0);
         }},
        {"the table emptied and filled", {},
         [&](T& t, CParser&) {
             t.table.Clear();
             addMany(t.table);
             t.table.Add(x, -6.0);
         }},
        {"the table assigned another's names", {},
         [&](T& t, CParser&) {
             addMany(t.other);
             t.other.Add(x, 8.0);
             t.table = t.other;
         }},
        {"the table moved from another", {},
         [&](T& t, CParser&) {
             CVariables moved;
             addMany(moved);
             moved.Add(x, -8.5);
             t.table = std::move(moved);
         }},
        {"the parser given another table", {},
         [&](T& t, CParser& p) {
             t.other.Add(QStringLiteral("b"), 1.0);
             t.other.Add(x, 9.0);
             p.setVariables(t.other);
             t.readOther();
         }},
        {"a matrix stored under the name", {}, [](T& t, CParser&) { t.storeX(); }},
        {"the matrix of the name deleted", [](T& t) { t.storeX(); },
         [](T& t, CParser&) { t.deleteX(); }},
        {"a matrix stored under a local's name", {}, [](T& t, CParser&) { t.storeK(); }, "k*2+1",
         "k"},
        {"degrees", {}, [](T& t, CParser&) { t.setDegrees(); }},
        {"radians again", [](T& t) { t.setDegrees(); }, [](T& t, CParser&) { t.setRadians(); }},
        {"a pending error", {}, [](T& t, CParser&) { t.pend(); }},
    };
    for (const Change& c : changes) {
        std::vector<const char*> tried(std::begin(formulas), std::end(formulas));
        if (c.formula)
            tried = {c.formula};
        for (const char* f : tried) {
            SCOPED_TRACE(std::string(c.what) + ": " + f);
            const QString formula = QString::fromLatin1(f);
            const QString locals = QString::fromLatin1(c.locals);
            table = CVariables(); // without the room earlier cases left
            other = CVariables();
            read = &table;
            state.angleFactor = 1.0;
            state.matrices.deleteMatrix(QStringLiteral("X"));
            state.matrices.deleteMatrix(QStringLiteral("K"));
            state.evalErrorText.clear();
            table.Add(QStringLiteral("x"), 0.75);
            table.Add(QStringLiteral("k"), 1.5);
            if (c.before)
                c.before(*this);

            CParser term(state);
            term.setVariables(table);
            term.ParseInfix(modParser::normalizeFormula(formula, true), locals, -10, 0, QString(),
                            true);
            ASSERT_EQ(state.evalErrorText, QString());
            // Bound, and run as often as a loop runs it, with nothing changed in between.
            EXPECT_EQ(run(term), fresh(formula, locals, *read));
            EXPECT_EQ(run(term), run(term));

            c.change(*this, term);
            const Outcome next = run(term);
            EXPECT_EQ(next, fresh(formula, locals, *read));
            EXPECT_EQ(run(term), next);
        }
    }
}

} // namespace
