#include "functions/derivativeparts.h"
#include "matrixstore/singlevalue.h"

#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/special_functions/polygamma.hpp>

#include <quadmath.h>

#include <cstdlib>

namespace modMathNumerical::derivative {

using namespace running;

namespace {

// The wide numbers of the second evaluation: 113 bits.
using Quad = __float128;

// The functions of the jets, for double and for Quad alike.
using std::acos, std::acosh, std::asin, std::asinh, std::atan, std::atanh, std::cos, std::cosh,
    std::erf, std::erfc, std::exp, std::fabs, std::isfinite, std::log, std::pow, std::sin,
    std::sinh, std::sqrt, std::tan, std::tanh, std::trunc;
#define ZV_QUAD_FUNCTION(name) \
    [[maybe_unused]] inline Quad name(Quad a) { return name##q(a); }
ZV_QUAD_FUNCTION(acos)
ZV_QUAD_FUNCTION(acosh)
ZV_QUAD_FUNCTION(asin)
ZV_QUAD_FUNCTION(asinh)
ZV_QUAD_FUNCTION(atan)
ZV_QUAD_FUNCTION(atanh)
ZV_QUAD_FUNCTION(cos)
ZV_QUAD_FUNCTION(cosh)
ZV_QUAD_FUNCTION(erf)
ZV_QUAD_FUNCTION(erfc)
ZV_QUAD_FUNCTION(exp)
ZV_QUAD_FUNCTION(fabs)
ZV_QUAD_FUNCTION(log)
ZV_QUAD_FUNCTION(sin)
ZV_QUAD_FUNCTION(sinh)
ZV_QUAD_FUNCTION(sqrt)
ZV_QUAD_FUNCTION(tan)
ZV_QUAD_FUNCTION(tanh)
ZV_QUAD_FUNCTION(trunc)
#undef ZV_QUAD_FUNCTION
[[maybe_unused]] inline Quad pow(Quad a, Quad b) { return powq(a, b); }
[[maybe_unused]] inline bool isfinite(Quad a) { return finiteq(a) != 0; }

template <class T>
T pi() {
    return T(4) * atan(T(1));
}
template <class T>
T ln10() {
    return log(T(10));
}

// gamma and the polygamma functions: Quad through long double.
template <class T>
T polygammaOf(int n, T x) {
    if constexpr (std::is_same_v<T, Quad>)
        return T(boost::math::polygamma(n, (long double)x));
    else
        return boost::math::polygamma(n, x);
}
template <class T>
T gammaOf(T x) {
    if constexpr (std::is_same_v<T, Quad>)
        return T(boost::math::tgamma((long double)x));
    else
        return boost::math::tgamma(x);
}

// The highest order a jet carries: a derivative of a derivative needs the inner term's jet to
// the sum of both orders.
constexpr int kMaxJetOrder = 12;
// Derivatives within derivatives are followed no deeper.
constexpr int kDeepestJet = 4;

// The Taylor coefficients c[k] = f^(k)(x) / k! of a value, to order n.
template <class T>
struct Jet {
    int n = 0;
    std::array<T, kMaxJetOrder + 1> c{};
    T& operator[](int k) { return c[size_t(k)]; }
    const T& operator[](int k) const { return c[size_t(k)]; }
    bool constant() const {
        for (int k = 1; k <= n; ++k)
            if (c[size_t(k)] != T(0)) return false;
        return true;
    }
};

template <class T>
Jet<T> constantJet(int n, T v) {
    Jet<T> r;
    r.n = n;
    r[0] = v;
    return r;
}

template <class T>
Jet<T> operator+(Jet<T> a, const Jet<T>& b) {
    for (int k = 0; k <= a.n; ++k) a[k] += b[k];
    return a;
}
template <class T>
Jet<T> operator-(Jet<T> a, const Jet<T>& b) {
    for (int k = 0; k <= a.n; ++k) a[k] -= b[k];
    return a;
}
template <class T>
Jet<T> scaled(Jet<T> a, T f) {
    for (int k = 0; k <= a.n; ++k) a[k] *= f;
    return a;
}
template <class T>
Jet<T> operator*(const Jet<T>& a, const Jet<T>& b) {
    Jet<T> r;
    r.n = a.n;
    for (int k = 0; k <= a.n; ++k) {
        T s = 0;
        for (int j = 0; j <= k; ++j) s += a[j] * b[k - j];
        r[k] = s;
    }
    return r;
}
// a / b with b's value not 0.
template <class T>
Jet<T> operator/(const Jet<T>& a, const Jet<T>& b) {
    Jet<T> r;
    r.n = a.n;
    for (int k = 0; k <= a.n; ++k) {
        T s = a[k];
        for (int j = 1; j <= k; ++j) s -= b[j] * r[k - j];
        r[k] = s / b[0];
    }
    return r;
}

// f(u) from f(u0) = y0 and the jet g of f'(u), which needs its coefficients to order n - 1.
template <class T>
Jet<T> integrated(const Jet<T>& u, T y0, const Jet<T>& g) {
    Jet<T> y = constantJet(u.n, y0);
    for (int k = 1; k <= u.n; ++k) {
        T s = 0;
        for (int j = 1; j <= k; ++j) s += T(j) * u[j] * g[k - j];
        y[k] = s / T(k);
    }
    return y;
}

// f(u) where f' is a function of f alone: slope(m, y) gives the coefficient m of f'(u) from
// those of y to m.
template <class T, class Slope>
Jet<T> solved(const Jet<T>& u, T y0, Slope slope) {
    Jet<T> y = constantJet(u.n, y0);
    Jet<T> g;
    g.n = u.n;
    for (int k = 1; k <= u.n; ++k) {
        g[k - 1] = slope(k - 1, y);
        T s = 0;
        for (int j = 1; j <= k; ++j) s += T(j) * u[j] * g[k - j];
        y[k] = s / T(k);
    }
    return y;
}

// sin and cos (sinh and cosh with sign 1) of u together.
template <class T>
std::pair<Jet<T>, Jet<T>> sineCosine(const Jet<T>& u, T s0, T c0, T sign) {
    Jet<T> s = constantJet(u.n, s0), c = constantJet(u.n, c0);
    for (int k = 1; k <= u.n; ++k) {
        T a = 0, b = 0;
        for (int j = 1; j <= k; ++j) {
            a += T(j) * u[j] * c[k - j];
            b += T(j) * u[j] * s[k - j];
        }
        s[k] = a / T(k);
        c[k] = sign * b / T(k);
    }
    return {s, c};
}

// u^p for a constant p, u's value above 0 (y0 its value to p).
template <class T>
Jet<T> realPower(const Jet<T>& u, T p, T y0) {
    Jet<T> y = constantJet(u.n, y0);
    for (int k = 1; k <= u.n; ++k) {
        T s = 0;
        for (int j = 0; j < k; ++j) s += (p * T(k - j) - T(j)) * u[k - j] * y[j];
        y[k] = s / (T(k) * u[0]);
    }
    return y;
}

template <class T>
Jet<T> wholePower(const Jet<T>& u, long long p) {
    Jet<T> r = constantJet(u.n, T(1));
    Jet<T> b = u;
    for (long long e = p < 0 ? -p : p; e > 0; e >>= 1) {
        if (e & 1) r = r * b;
        if (e > 1) b = b * b;
    }
    return p < 0 ? constantJet(u.n, T(1)) / r : r;
}

template <class T>
Jet<T> lnJet(const Jet<T>& u) {
    Jet<T> y = constantJet(u.n, log(u[0]));
    for (int k = 1; k <= u.n; ++k) {
        T s = 0;
        for (int j = 1; j < k; ++j) s += T(j) * y[j] * u[k - j];
        y[k] = (u[k] - s / T(k)) / u[0];
    }
    return y;
}

template <class T>
Jet<T> expJet(const Jet<T>& u) {
    return solved(u, exp(u[0]), [](int m, const Jet<T>& y) { return y[m]; });
}

// The slope of tan (sign 1) or tanh (sign -1): 1 + sign y^2.
template <class T>
Jet<T> tangent(const Jet<T>& u, T y0, T sign) {
    return solved(u, y0, [sign](int m, const Jet<T>& y) {
        T s = 0;
        for (int i = 0; i <= m; ++i) s += y[i] * y[m - i];
        return (m == 0 ? T(1) : T(0)) + sign * s;
    });
}

// (a + b u^2)^p, the slope of the inverse functions.
template <class T>
std::optional<Jet<T>> rootOfSquare(const Jet<T>& u, T a, T b, T p) {
    const Jet<T> w = constantJet(u.n, a) + scaled(u * u, b);
    if (!(w[0] > T(0))) return std::nullopt;
    return realPower(w, p, pow(w[0], p));
}

// The series g (in powers of the step) taken along d, a jet whose value is 0.
template <class T>
Jet<T> composed(const Jet<T>& g, const Jet<T>& d) {
    Jet<T> r = constantJet(d.n, g[d.n]);
    for (int k = d.n - 1; k >= 0; --k) r = r * d + constantJet(d.n, g[k]);
    return r;
}

template <class T>
bool finiteJet(const Jet<T>& y) {
    for (int k = 0; k <= y.n; ++k)
        if (!isfinite(y[k])) return false;
    return true;
}

// The program of a compiled term run on jets of type T: the running variable is x plus the
// step, any other name its value. Nothing where an item has no rule.
template <class T>
class JetProgram {
public:
    JetProgram(FunctionCall& call, int depth) : call_(call), depth_(depth) {}

    // The largest value met on the way (the size of what the term cancels).
    double largest = 0.0;

    std::optional<Jet<T>> run(const Term& term, T x, int n) {
        const std::vector<CFormItem>& items = term.program();
        if (items.empty() || n > kMaxJetOrder) return std::nullopt;
        std::vector<Jet<T>> stack;
        std::vector<size_t> ends; // the item that ends each entry
        std::vector<size_t> starts;
        const EvalState& state = call_.state();
        for (size_t k = 0; k < items.size(); ++k) {
            const CFormItem& item = items[k];
            Jet<T> r;
            size_t start = k;
            switch (item.ItemType) {
            case ItemKind::Number:
                if (item.ComplexValue != 0.0) return std::nullopt;
                r = constantJet(n, constant(item.RealValue));
                break;
            case ItemKind::Name:
                if (item.Op.compare(term.variable(), Qt::CaseInsensitive) == 0) {
                    r = constantJet(n, x);
                    if (n > 0) r[1] = T(1);
                } else {
                    // A named 1 x 1 matrix is its element, as in the engine's arithmetic.
                    if (!item.scoped && state.matrices.isDataName(item.Op)) {
                        const std::optional<double> element = elementOf(item.Op);
                        if (!element) return std::nullopt;
                        r = constantJet(n, T(*element));
                        break;
                    }
                    const int slot = call_.variables().slotOf(item.Op);
                    if (slot < 0) return std::nullopt;
                    r = constantJet(n, T(call_.variables().valueAt(slot)));
                }
                break;
            case ItemKind::Operator: {
                if (stack.size() < 2) return std::nullopt;
                const Jet<T> b = stack.back();
                stack.pop_back();
                ends.pop_back();
                starts.pop_back();
                const Jet<T> a = stack.back();
                stack.pop_back();
                ends.pop_back();
                start = starts.back();
                starts.pop_back();
                const std::optional<Jet<T>> v = operation(item.opCode, a, b);
                if (!v) return std::nullopt;
                r = *v;
                break;
            }
            case ItemKind::Function: {
                const size_t count = size_t(std::max(item.arguments, 0));
                if (count == 0 || stack.size() < count) return std::nullopt;
                std::vector<Jet<T>> arguments(stack.end() - long(count), stack.end());
                std::vector<size_t> argumentEnds(ends.end() - long(count), ends.end());
                std::vector<size_t> argumentStarts(starts.end() - long(count), starts.end());
                start = argumentStarts.front();
                stack.resize(stack.size() - count);
                ends.resize(ends.size() - count);
                starts.resize(starts.size() - count);
                std::optional<Jet<T>> v;
                if (count == 1)
                    v = function(item.Op, arguments.front());
                else if (count == 3 && item.choice >= 0 && arguments.front().constant())
                    // An "if" whose condition stands still: the branch it picks.
                    v = arguments.front()[0] != T(0) ? arguments[1] : arguments[2];
                else if (item.Op.compare(QLatin1String("diff"), Qt::CaseInsensitive) == 0)
                    v = derivativeCall(items, arguments, argumentStarts, argumentEnds, n);
                // (matrix(row) is compiled with its count of rows after the row.)
                if (count == 2 && item.Op.compare(QLatin1String("matrix"), Qt::CaseInsensitive) == 0 &&
                    argumentStarts[1] == argumentEnds[1] &&
                    items[argumentEnds[1]].ItemType == ItemKind::Number &&
                    items[argumentEnds[1]].RealValue == 1.0)
                    v = matrixCell(term, items, argumentStarts[0], argumentEnds[0], x, n);
                if (!v) return std::nullopt;
                r = *v;
                break;
            }
            default:
                return std::nullopt;
            }
            if (!finiteJet(r)) return std::nullopt;
            largest = std::max(largest, double(fabs(r[0])));
            stack.push_back(r);
            ends.push_back(k);
            starts.push_back(start);
        }
        if (stack.size() != 1) return std::nullopt;
        return stack.front();
    }

    // Numbers as the decimals they were typed as (the shortest that reads back as the double),
    // not as their binary values.
    bool decimalConstants = false;

private:
    T constant(double v) const {
        if constexpr (std::is_same_v<T, Quad>) {
            if (decimalConstants && std::isfinite(v)) {
                const QByteArray text =
                    QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
                return strtoflt128(text.constData(), nullptr);
            }
        }
        return T(v);
    }

    std::optional<Jet<T>> operation(OpCode op, const Jet<T>& a, const Jet<T>& b) {
        switch (op) {
        case OpCode::Add: return a + b;
        case OpCode::Subtract: return a - b;
        case OpCode::Multiply: return a * b;
        case OpCode::Divide:
            if (b[0] == T(0)) return std::nullopt;
            return a / b;
        case OpCode::DecimalExponent:
            if (!b.constant()) return std::nullopt;
            return scaled(a, T(pow(10.0, double(b[0]))));
        case OpCode::Power: return power(a, b);
        default: return std::nullopt;
        }
    }

    std::optional<Jet<T>> power(const Jet<T>& a, const Jet<T>& b) {
        if (b.constant()) {
            const T p = b[0];
            if (p == trunc(p) && fabs(p) <= 64) {
                if (p < 0 && a[0] == T(0)) return std::nullopt;
                return wholePower(a, (long long)p);
            }
            if (!(a[0] > T(0))) return std::nullopt;
            return realPower(a, p, pow(a[0], p));
        }
        if (!(a[0] > T(0))) return std::nullopt;
        return expJet(b * lnJet(a));
    }

    std::optional<Jet<T>> function(const QString& name, const Jet<T>& u) {
        const auto is = [&name](const char* n) {
            return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0;
        };
        const T f = T(call_.state().angleFactor);
        const T u0 = u[0];
        const Jet<T> one = constantJet(u.n, T(1));
        if (is("SIN") || is("COS") || is("TAN") || is("COT") || is("SEC") || is("COSEC")) {
            const Jet<T> v = scaled(u, f);
            const auto [s, c] = sineCosine(v, sin(v[0]), cos(v[0]), T(-1));
            if (is("SIN")) return s;
            if (is("COS")) return c;
            if (is("TAN")) {
                if (c[0] == T(0)) return std::nullopt;
                return tangent(v, tan(v[0]), T(1));
            }
            const Jet<T>& d = is("COT") || is("COSEC") ? s : c;
            if (d[0] == T(0)) return std::nullopt;
            return (is("COT") ? c : one) / d;
        }
        if (is("SINH") || is("COSH")) {
            const auto [s, c] = sineCosine(u, sinh(u0), cosh(u0), T(1));
            return is("SINH") ? s : c;
        }
        if (is("SECH") || is("TANH") || is("COSECH") || is("COTH")) {
            // sech and cosech from e^-|u|, which neither overflows nor cancels far out; tanh and
            // coth from their slopes sech^2 and -cosech^2 (1 - tanh^2 would cancel there).
            const T sign = u0 < T(0) ? T(-1) : T(1);
            const Jet<T> w = expJet(scaled(u, -sign));
            const Jet<T> w2 = w * w;
            if (is("SECH") || is("TANH")) {
                const Jet<T> sech = scaled(w, T(2)) / (one + w2);
                return is("SECH") ? sech : integrated(u, tanh(u0), sech * sech);
            }
            if (u0 == T(0)) return std::nullopt;
            Jet<T> cosech;
            if (fabs(u0) < T(1)) {
                const auto [s, c] = sineCosine(u, sinh(u0), cosh(u0), T(1));
                cosech = one / s;
            } else {
                cosech = scaled(scaled(w, T(2)) / (one - w2), sign);
            }
            if (is("COSECH")) return cosech;
            return integrated(u, T(1) / tanh(u0), scaled(cosech * cosech, T(-1)));
        }
        if (is("EXP")) return expJet(u);
        if (is("LN") || is("LOG")) {
            if (!(u0 > T(0))) return std::nullopt;
            return is("LN") ? lnJet(u) : scaled(lnJet(u), T(1) / ln10<T>());
        }
        if (is("SQR")) {
            if (!(u0 > T(0))) return std::nullopt;
            return realPower(u, T(0.5), sqrt(u0));
        }
        if (is("ABS")) {
            if (u0 == T(0)) return std::nullopt;
            return u0 < T(0) ? scaled(u, T(-1)) : u;
        }
        if (is("ARCTAN") || is("ATN") || is("ARCCOT")) {
            const bool cot = is("ARCCOT");
            if (cot && u0 == T(0)) return std::nullopt;
            const Jet<T> g = scaled(*rootOfSquare(u, T(1), T(1), T(-1)), cot ? T(-1) : T(1));
            return scaled(integrated(u, cot ? atan(T(1) / u0) : atan(u0), g), T(1) / f);
        }
        if (is("ARCSIN") || is("ARCCOS") || is("ARCSEC") || is("ARCCOSEC")) {
            // arcsec and arccosec are arccos and arcsin of 1/u.
            const bool reciprocal = is("ARCSEC") || is("ARCCOSEC");
            if (reciprocal && u0 == T(0)) return std::nullopt;
            const Jet<T> v = reciprocal ? one / u : u;
            const auto g = rootOfSquare(v, T(1), T(-1), T(-0.5));
            if (!g) return std::nullopt;
            const bool sine = is("ARCSIN") || is("ARCCOSEC");
            const T y0 = sine ? asin(v[0]) : acos(v[0]);
            return scaled(integrated(v, y0, sine ? *g : scaled(*g, T(-1))), T(1) / f);
        }
        if (is("ARSINH") || is("ARCOSECH")) {
            const bool reciprocal = is("ARCOSECH");
            if (reciprocal && u0 == T(0)) return std::nullopt;
            const Jet<T> v = reciprocal ? one / u : u;
            return integrated(v, asinh(v[0]), *rootOfSquare(v, T(1), T(1), T(-0.5)));
        }
        if (is("ARCOSH") || is("ARSECH")) {
            const bool reciprocal = is("ARSECH");
            if (reciprocal && u0 == T(0)) return std::nullopt;
            const Jet<T> v = reciprocal ? one / u : u;
            const auto g = rootOfSquare(v, T(-1), T(1), T(-0.5));
            if (!g || !(v[0] > T(1))) return std::nullopt;
            return integrated(v, acosh(v[0]), *g);
        }
        if (is("ARTANH") || is("ARCOTH")) {
            const bool reciprocal = is("ARCOTH");
            if (reciprocal && u0 == T(0)) return std::nullopt;
            const Jet<T> v = reciprocal ? one / u : u;
            if (!(fabs(v[0]) < T(1))) return std::nullopt;
            const Jet<T> w = one - v * v;
            return integrated(v, atanh(v[0]), one / w);
        }
        if (is("ERF") || is("ERFC")) {
            const T c = (is("ERF") ? T(2) : T(-2)) / sqrt(pi<T>());
            const Jet<T> g = scaled(expJet(scaled(u * u, T(-1))), c);
            return integrated(u, is("ERF") ? erf(u0) : erfc(u0), g);
        }
        if (is("GAMMA") || is("PSIF")) {
            // gamma(u0 + t) = gamma(u0) exp(sum of psi^(k-1)(u0) t^k / k!), psi's series alike.
            Jet<T> d = u;
            d[0] = 0;
            Jet<T> g = constantJet(u.n, T(0));
            try {
                T factorial = 1;
                const bool gamma = is("GAMMA");
                for (int k = 1; k <= u.n; ++k) {
                    factorial *= T(k);
                    g[k] = polygammaOf(gamma ? k - 1 : k, u0) / factorial;
                }
                if (gamma) return composed(scaled(expJet(g), gammaOf(u0)), d);
                g[0] = polygammaOf(0, u0);
            } catch (...) { // a pole, or beyond the range
                return std::nullopt;
            }
            return composed(g, d);
        }
        return std::nullopt;
    }

    // The real element of a named 1 x 1 matrix; nothing for any other.
    std::optional<double> elementOf(const QString& name) const {
        const MatrixStore& store = call_.state().matrices;
        const std::optional<int> id = store.findMatrix(name);
        if (!id) return std::nullopt;
        const std::optional<matrixvalue::Number> v =
            matrixvalue::numberOf(store, *id, true, store.findMatrix(name, true).value_or(0));
        if (!v || v->im != 0.0) return std::nullopt;
        return v->re;
    }

    // matrix(cell) of one row and one column: the 1 x 1 matrix is its cell, a term of the
    // running variable like the one around it.
    std::optional<Jet<T>> matrixCell(const Term& term, const std::vector<CFormItem>& items,
                                     size_t start, size_t end, T x, int n) {
        const EvalState& state = call_.state();
        if (depth_ >= kDeepestJet || start != end || items[end].ItemType != ItemKind::Number)
            return std::nullopt;
        const double index = items[end].RealValue;
        if (!(index >= 0.0) || index >= double(state.textArgs.size()) ||
            index != std::floor(index))
            return std::nullopt;
        const QString text = state.textArgs[qsizetype(index)].trimmed();
        // (Cells apart by ":", and the random and diagonal forms, make other matrices.)
        if (text.contains(QLatin1Char(':')) ||
            text.compare(QLatin1String("rand"), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String("diag"), Qt::CaseInsensitive) == 0)
            return std::nullopt;
        Term cell(call_, text, term.variable());
        if (!cell.compiled() || cell.recompiled()) return std::nullopt;
        for (const CFormItem& item : cell.program())
            if (item.ItemType == ItemKind::Name &&
                item.Op.compare(term.variable(), Qt::CaseInsensitive) != 0 &&
                outerVariables.contains(item.Op, Qt::CaseInsensitive))
                return std::nullopt;
        JetProgram<T> run(call_, depth_ + 1);
        run.outerVariables = outerVariables;
        run.decimalConstants = decimalConstants;
        const std::optional<Jet<T>> r = run.run(cell, x, n);
        largest = std::max(largest, run.largest);
        return r;
    }

    // diff(term; variable; position; order) of a term with its own variable, at a position
    // that moves: the inner term's jet to the sum of both orders, its derivative's Taylor
    // series at the position's value, taken along the position's jet.
    std::optional<Jet<T>> derivativeCall(const std::vector<CFormItem>& items,
                                         const std::vector<Jet<T>>& arguments,
                                         const std::vector<size_t>& starts,
                                         const std::vector<size_t>& ends, int n) {
        if (depth_ >= kDeepestJet || arguments.size() < 3 || arguments.size() > 4)
            return std::nullopt;
        const EvalState& state = call_.state();
        const auto text = [&](size_t a) -> std::optional<QString> {
            if (starts[a] != ends[a] || items[ends[a]].ItemType != ItemKind::Number)
                return std::nullopt;
            const double index = items[ends[a]].RealValue;
            if (!(index >= 0.0) || index >= double(state.textArgs.size()) ||
                index != std::floor(index))
                return std::nullopt;
            return state.textArgs[qsizetype(index)];
        };
        const std::optional<QString> termText = text(0), variableText = text(1);
        if (!termText || !variableText || !isRunningName(*variableText)) return std::nullopt;
        int order = 1;
        if (arguments.size() == 4) {
            const Jet<T>& o = arguments[3];
            if (!o.constant() || o[0] != trunc(o[0]) || o[0] < T(0) || o[0] > T(3))
                return std::nullopt;
            order = int(o[0]);
        }
        if (order + n > kMaxJetOrder) return std::nullopt;
        const Jet<T>& position = arguments[2];
        Term inner(call_, *termText, runningName(*variableText));
        if (!inner.compiled() || inner.recompiled()) return std::nullopt;
        // A term that reads a variable of the terms around beside its own: its values move with
        // that one, too.
        for (const CFormItem& item : inner.program())
            if (item.ItemType == ItemKind::Name &&
                item.Op.compare(inner.variable(), Qt::CaseInsensitive) != 0 &&
                outerVariables.contains(item.Op, Qt::CaseInsensitive))
                return std::nullopt;
        JetProgram<T> run(call_, depth_ + 1);
        run.outerVariables = outerVariables;
        run.decimalConstants = decimalConstants;
        run.outerVariables << inner.variable();
        const std::optional<Jet<T>> f = run.run(inner, position[0], order + n);
        if (!f) return std::nullopt;
        // The series of the order-th derivative at the position: f^(order+k) / k!.
        Jet<T> g;
        g.n = n;
        for (int k = 0; k <= n; ++k) {
            T factor = 1;
            for (int i = k + 1; i <= k + order; ++i) factor *= T(i);
            g[k] = (*f)[k + order] * factor;
        }
        Jet<T> d = position;
        d[0] = 0;
        return composed(g, d);
    }

public:
    // The running variables of this term and those around it.
    QStringList outerVariables;

private:
    FunctionCall& call_;
    int depth_ = 0;
};

} // namespace

std::optional<Derivative> ruleDerivative(FunctionCall& call, Term& term, const TermParts& parts,
                                         double x, int order) {
    if (term.recompiled() || !parts.known || order < 1 || order > kMaxJetOrder) return {};
    EvalState& state = call.state();
    // Step parts stand still off their steps: the term with them fixed at their values.
    std::unique_ptr<Term> still;
    if (!parts.parts.empty()) {
        still = frozenSteps(call, term, parts, x);
        if (!still) return {};
    }
    const Term& smooth = still ? *still : term;
    std::complex<double> atX;
    try {
        atX = term.complexAt(x);
    } catch (const TermFailed&) {
        state.evalErrorText.clear();
        return {};
    }
    if (atX.imag() != 0.0) return {};
    JetProgram<double> plain(call, 0);
    plain.outerVariables = {term.variable()};
    const std::optional<Jet<double>> d = plain.run(smooth, x, order);
    if (!d) return {};
    // The rules compute what the term computes: the value they give is the term's.
    if (!(std::fabs((*d)[0] - atX.real()) <=
          1e-9 * std::max(plain.largest, std::fabs(atX.real()))))
        return {};
    // The same rules in wide numbers: of the constants' binary values, which tells the rounding
    // of the double run, and of the decimals typed, which tells what the constants' own rounding
    // moves.
    JetProgram<Quad> binary(call, 0), typed(call, 0);
    binary.outerVariables = typed.outerVariables = {term.variable()};
    typed.decimalConstants = true;
    const std::optional<Jet<Quad>> b = binary.run(smooth, x, order);
    // (Constants that are short binary fractions read as their decimals: no second wide run.)
    const auto binaryDecimals = [](const Term& t) {
        return std::all_of(t.program().begin(), t.program().end(), [](const CFormItem& item) {
            const double v = item.RealValue;
            if (item.ItemType == ItemKind::Function)
                return item.Op.compare(QLatin1String("diff"), Qt::CaseInsensitive) != 0 &&
                       item.Op.compare(QLatin1String("matrix"), Qt::CaseInsensitive) != 0;
            return item.ItemType != ItemKind::Number ||
                   (std::fabs(v) < 0x1p40 && v == std::ldexp(std::nearbyint(std::ldexp(v, 24)), -24));
        });
    };
    const std::optional<Jet<Quad>> q =
        !b || binaryDecimals(smooth) ? b : typed.run(smooth, x, order);
    state.evalErrorText.clear();
    if (!q) return {};
    Quad factorial = 1;
    for (int i = 2; i <= order; ++i) factorial *= i;
    const Quad exact = (*q)[order] * factorial;
    const Quad error = fabs(Quad((*d)[order]) * factorial - (*b)[order] * factorial) +
                       fabs((*b)[order] * factorial - exact);
    Derivative r;
    r.value = double(exact);
    r.error = double(error);
    r.belowRange = exact != 0 && r.value == 0.0;
    if (!std::isfinite(r.value.real()) || !std::isfinite(r.error)) return {};
    return r;
}

} // namespace modMathNumerical::derivative
