#include "diagram/render/axes.h"

#include "diagram/model/modplot.h"
#include "math/seriesfunctions.h"
#include "services/numberformat.h"
#include "services/ui/rtfplain.h"
#include "services/ui/twips.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

namespace modPlot {

namespace {

constexpr int kMaxTicks = 10'000;
const QColor kGridColor(218, 236, 237);
constexpr double kMachEps = std::numeric_limits<double>::epsilon();

double roundHalfEven(double v)
{
    return std::nearbyint(v);
}

// Position of a world value (a decade exponent on a log axis is passed as 10^v).
double pixelOf(const AxesInput& in, bool xAxis, double value)
{
    if (xAxis)
        return xToPixel(value, in.xPixelsPerUnit, in.xOrigin, in.plotArea, in.logX);
    return yToPixel(value, in.yPixelsPerUnit, in.yOrigin, in.plotArea, in.height, in.logY);
}

// What one axis writes: its step, the start every tick counts from, and the labelled ticks
// with their texts and boxes.
struct AxisPlan {
    TickStep t;
    double start = 0;
    std::vector<AxisLabel> labels;
};

// The top of the x labels: a tick's length below the plot area, and below the lowest y label,
// which stands centred on the bottom edge, so that the two never meet in the corner.
double xLabelTop(const QFontMetricsF& metrics, const AxesInput& in)
{
    return std::nearbyint(in.height - in.plotArea.bottom +
                          std::max(5 * in.scale, std::ceil(metrics.height() / 2) + 1));
}

// The box of a label as drawRotatedText writes it: right-aligned and centred on y for the y
// axis, centred with its top at y for the x axis.
QRectF labelBox(const QFontMetricsF& metrics, const QString& text, double x, double y, bool xAxis)
{
    const double width = metrics.horizontalAdvance(text), height = metrics.height();
    x = xAxis ? x - width / 2 : x - width;
    if (!xAxis)
        y -= height / 2;
    return {std::nearbyint(x), std::nearbyint(y), width, height};
}

// The distance from v to the next double above it.
double doubleSpacing(double v)
{
    return std::nextafter(v, std::numeric_limits<double>::infinity()) - v;
}

// The smallest distance of two neighbouring labels' values.
double leastDistance(const std::vector<AxisLabel>& labels)
{
    double least = std::numeric_limits<double>::infinity();
    for (size_t k = 1; k < labels.size(); ++k)
        least = std::min(least, std::abs(labels[k].value - labels[k - 1].value));
    return least;
}

// A label read back as a number; NaN where it is none.
double labelNumber(QString text)
{
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : std::numeric_limits<double>::quiet_NaN();
}

// Every label reads as its own tick: no two neighbours alike, each within half the distance
// to its own neighbours of its value (on a logarithmic axis that distance grows with the
// value: the least distance of the whole axis would ask a label at 1E-50 for digits that only
// the ticks near 1E-150 need).
bool labelsTellApart(const std::vector<AxisLabel>& labels)
{
    const double least = leastDistance(labels);
    if (!std::isfinite(least) || !(least > 0))
        return true;
    for (size_t k = 0; k < labels.size(); ++k) {
        if (k > 0 && labels[k].text == labels[k - 1].text)
            return false;
        double near = std::numeric_limits<double>::infinity();
        if (k > 0)
            near = std::abs(labels[k].value - labels[k - 1].value);
        if (k + 1 < labels.size())
            near = std::min(near, std::abs(labels[k + 1].value - labels[k].value));
        const double back = labelNumber(labels[k].text);
        if (std::isfinite(back) && std::abs(back - labels[k].value) > near / 2)
            return false;
    }
    return true;
}

// The fewest digits that read back as v (up to 17), with the display's decimal sign and the
// exponent as the axes write it (1.2345678901234567E-5).
QString shortestText(double v)
{
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        const int exponent = text.mid(e + 1).toInt();
        text = text.left(e) + (exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) +
               QString::number(std::abs(exponent));
    }
    text.replace(QLatin1Char('.'), ComBas::numberDisplay().decimalMode == 1 ? QLatin1Char(',')
                                                                           : QLatin1Char('.'));
    return text;
}

// A number format with at least n optional decimals ("0.###" to "0.#####e+##").
QString withDecimals(const QString& format, int n)
{
    const qsizetype e = format.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    const QString mantissa = e < 0 ? format : format.left(e);
    const QString exponent = e < 0 ? QString() : format.mid(e);
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    const qsizetype given = point < 0 ? 0 : mantissa.size() - point - 1;
    if (n <= given)
        return format;
    return (point < 0 ? mantissa : mantissa.left(point)) + QLatin1Char('.') +
           QString(n, QLatin1Char('#')) + exponent;
}

std::optional<AxisPlan> planAxis(const QFontMetricsF& metrics, const AxesInput& in, bool xAxis)
{
    const double s = in.scale;
    const double major = 5 * s;
    const double ppu = xAxis ? in.xPixelsPerUnit : in.yPixelsPerUnit;
    const bool log = xAxis ? in.logX : in.logY;
    const double lo = xAxis ? in.xMin : in.yMin;
    const double hi = xAxis ? in.xMax : in.yMax;
    const QString& format = xAxis ? in.xTickFormat : in.yTickFormat;
    const PixelRect& a = in.plotArea;
    const double W = in.width, H = in.height;

    // The tick step for a least distance d between labels (in decades on a log axis), with
    // the start below the axis that every tick counts from.
    const auto stepFor = [&](double d) -> std::optional<std::pair<TickStep, double>> {
        if (!std::isfinite(d) || !(d > 0))
            return std::nullopt;
        // Ticks closer than the doubles about the axis would stand on the same numbers,
        // labelled alike: a step of one double's distance at least.
        if (!log)
            d = std::max(d, doubleSpacing(std::max(std::abs(lo), std::abs(hi))));
        TickStep t = tickStep(d);
        double start = 0;
        if (!log) {
            const double base = (std::trunc(t.u * lo / 10) - 1) * 10 / t.u;
            start = base - std::abs(base / t.step - std::trunc(base / t.step)) * t.step;
        } else {
            if (!(lo > 0) || !(hi > 0))
                return std::nullopt;
            double rounded = roundHalfEven(t.step);
            if (rounded == 0)
                rounded = 1;
            t.minor *= rounded / t.step;
            t.step = rounded;
            // A whole decade below the axis, so that every tick stands on a power of ten.
            start = std::floor((std::floor(std::log10(lo)) - 1) / t.step) * t.step;
        }
        if (!std::isfinite(start) || !(t.step > 0) || !(t.minor > 0))
            return std::nullopt;
        return std::pair{t, start};
    };
    double d = std::abs(1.1 * in.xLabelWidth / ppu);
    auto chosen = stepFor(d);
    if (!chosen)
        return std::nullopt;
    // Labels wider than the sample the margins were measured on keep their own width apart: the
    // next round step that leaves it (a step may come out below d).
    const double span = xAxis ? in.xLabelSpan : 0.0;
    for (int k = 0; k < 40 && chosen && chosen->first.step * std::abs(ppu) < span; ++k)
        chosen = stepFor(d *= 1.2);
    if (!chosen)
        return std::nullopt;
    AxisPlan plan;
    std::tie(plan.t, plan.start) = *chosen;
    formatAxisNumber(hi - lo, true, QString());

    // The values of the labelled ticks, each computed on its own from its index.
    std::vector<double> values;
    if (log) {
        values = logTickValues(lo, hi, plan.t.step, std::abs(ppu), std::abs(d * ppu));
        // The labels of a y axis stand one above the other: where the distance of the x labels
        // leaves fewer than three on the axis, the labels' own height decides the step.
        const double slack = std::min(1e-9, (hi / lo - 1) * 1e-3); // as logTickValues
        const auto inside = [&](const std::vector<double>& v) {
            return std::count_if(v.begin(), v.end(), [&](double x) {
                return x >= lo * (1 - slack) && x <= hi * (1 + slack);
            });
        };
        const double tall = 1.5 * metrics.height();
        if (!xAxis && inside(values) < 3 && tall < std::abs(d * ppu)) {
            const double dTall = std::abs(tall / ppu);
            if (const auto finer = stepFor(dTall)) {
                std::vector<double> more =
                    logTickValues(lo, hi, finer->first.step, std::abs(ppu), tall);
                if (inside(more) > inside(values)) {
                    values = std::move(more);
                    std::tie(plan.t, plan.start) = *finer;
                }
            }
        }
    } else {
        const double first = std::nearbyint(plan.start / plan.t.step);
        for (int k = 1; k <= kMaxTicks; ++k) {
            const double v = plan.t.multiple(first + k);
            const double p = pixelOf(in, xAxis, v);
            if (!std::isfinite(p) || (xAxis ? p > W - a.right + 1 : p < a.top - 1 || p > 100 * H))
                break;
            values.push_back(v);
        }
    }

    // Two ticks on one double would be one number labelled twice.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    for (const double v : values) {
        const double pos = pixelOf(in, xAxis, v);
        if (!std::isfinite(pos))
            break;
        if (xAxis) {
            if (pos > W - a.right + 1)
                break;
            if (pos < a.left - 1)
                continue;
        } else {
            if (pos < a.top - 1 || pos > 100 * H)
                break;
            if (pos > H - a.bottom + 1)
                continue;
        }
        plan.labels.push_back({v, pos, QString(), QRectF()});
    }

    // One notation per axis: plain where every number fits, else all with an exponent, as on a
    // linear axis so on a logarithmic one.
    QString exponentFormat;
    const double decade = axisDecade(); // the labels below start from the same decade
    for (const AxisLabel& label : plan.labels) {
        QString used;
        const QString text = formatAxisNumber(label.value, false, format, &used, false, !log);
        if (text != QLatin1String("0") && used.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
            exponentFormat = used;
            break;
        }
    }
    QString plainFormat = format;
    const auto write = [&](const QString& exponents) {
        axisDecade() = decade;
        double widest = 0;
        for (AxisLabel& label : plan.labels) {
            const bool exponent = !exponents.isEmpty() && label.value != 0;
            label.text = formatAxisNumber(label.value, false, exponent ? exponents : plainFormat,
                                          nullptr, exponent, !log);
            // Below the normal numbers a double holds fewer digits than a label writes: the tick
            // 1E-323 is 9.881312917E-324. Its fewest digits are the decimal it stands for.
            if (label.value != 0 && std::abs(label.value) < std::numeric_limits<double>::min())
                label.text = shortestText(label.value);
            label.box = xAxis ? labelBox(metrics, label.text, std::nearbyint(label.pos),
                                         xLabelTop(metrics, in), true)
                              : labelBox(metrics, label.text, std::nearbyint(a.left - major),
                                         std::nearbyint(label.pos), false);
            widest = std::max(widest, label.box.width());
        }
        return widest;
    };
    double widest = write(exponentFormat);
    // Ticks of a narrow span far from 0 that the format's digits do not tell apart get the
    // digits their step needs: each label reads as its own tick.
    if (!labelsTellApart(plan.labels)) {
        const double least = leastDistance(plan.labels);
        const int lastDigit = int(std::floor(std::log10(least) + 1e-9));
        int top = lastDigit;
        for (const AxisLabel& label : plan.labels)
            if (label.value != 0 && std::isfinite(label.value))
                top = std::max(top, int(std::floor(std::log10(std::abs(label.value)))));
        if (!exponentFormat.isEmpty())
            exponentFormat = withDecimals(exponentFormat, std::min(top - lastDigit, 16));
        plainFormat = withDecimals(plainFormat, std::clamp(-lastDigit, 0, 16 - std::min(top, 0)));
        widest = write(exponentFormat);
        // Past the 15 digits of the number display: the shortest digits of each tick's double.
        if (!labelsTellApart(plan.labels)) {
            widest = 0;
            for (AxisLabel& label : plan.labels) {
                label.text = shortestText(label.value);
                label.box = xAxis ? labelBox(metrics, label.text, std::nearbyint(label.pos),
                                             xLabelTop(metrics, in), true)
                                  : labelBox(metrics, label.text, std::nearbyint(a.left - major),
                                             std::nearbyint(label.pos), false);
                widest = std::max(widest, label.box.width());
            }
        }
    }
    // Where the room is short, the shorter of the two notations (1E-06 for 0.000001).
    if ((xAxis ? in.shortXLabels : in.shortYLabels) && exponentFormat.isEmpty()) {
        const std::vector<AxisLabel> plain = plan.labels;
        const double decadeAfter = axisDecade();
        if (write(QStringLiteral("0.#########e+##")) >= widest) {
            plan.labels = plain;
            axisDecade() = decadeAfter;
        }
    }
    return plan;
}

// otherAxis: the boxes of the labels the other axis wrote; where the two axes meet, a label
// that would run into one of them is left out.
void drawAxis(QPainter& painter, const AxesInput& in, bool xAxis, std::vector<QRectF>& written,
              const std::vector<QRectF>& otherAxis)
{
    const double s = in.scale;
    const double major = 5 * s, minorLength = 3 * s;
    const double ppu = xAxis ? in.xPixelsPerUnit : in.yPixelsPerUnit;
    const bool log = xAxis ? in.logX : in.logY;
    const PixelRect& a = in.plotArea;
    const double W = in.width, H = in.height;

    const QFontMetricsF metrics(painter.font(), painter.device());
    const std::optional<AxisPlan> plan = planAxis(metrics, in, xAxis);
    if (!plan)
        return;
    const TickStep& t = plan->t;
    const double start = plan->start;
    const double minorPixelStep = t.minor * ppu;

    // Labelled ticks and grid lines, then the labels: each one whole inside the picture and
    // clear of the one before, or not at all; a number cut short would read as another.
    const QRectF picture(0, 0, W, H);
    QRectF before;
    for (const AxisLabel& label : plan->labels) {
        const double pos = label.pos;
        if (in.gridPass) {
            if (!in.gridOn)
                continue;
            painter.setPen(QPen(kGridColor, std::max(s / 2, 1.0)));
            if (xAxis)
                painter.drawLine(QPointF(pos, H - a.bottom), QPointF(pos, a.top));
            else if (pos > a.top + minorLength)
                painter.drawLine(QPointF(W - a.right, pos), QPointF(a.left, pos));
            continue;
        }
        if (!in.scaleOn)
            continue;
        painter.setPen(QPen(Qt::black, std::max(s / 2, 1.0)));
        if (xAxis) {
            painter.drawLine(QPointF(pos, H - a.bottom), QPointF(pos, H - a.bottom - major));
            painter.drawLine(QPointF(pos, a.top), QPointF(pos, a.top + major));
        } else {
            painter.drawLine(QPointF(W - a.right, pos), QPointF(W - a.right - major, pos));
            painter.drawLine(QPointF(a.left, pos), QPointF(a.left + major, pos));
        }
        if (!picture.contains(label.box) ||
            (!before.isNull() && labelsMeet(metrics, before, label.box, xAxis))) {
            if (in.onLabelLeftOut)
                in.onLabelLeftOut(xAxis, label.text);
            continue;
        }
        if (std::any_of(otherAxis.begin(), otherAxis.end(),
                        [&label](const QRectF& box) { return box.intersects(label.box); }))
            continue;
        before = label.box;
        written.push_back(label.box);
        if (in.onLabel)
            in.onLabel(xAxis, label.text, pos);
        if (in.onLabelBox)
            in.onLabelBox(xAxis, label.text, label.box);
        if (xAxis)
            drawRotatedText(painter, label.text, std::nearbyint(pos), xLabelTop(metrics, in), 2,
                            true, 0, "Arial", 8, false);
        else
            drawRotatedText(painter, label.text, std::nearbyint(a.left - major),
                            std::nearbyint(pos), 1, true, 0, "Arial", 8, false);
    }

    // Minor ticks.
    if (in.gridPass || !in.gridOn)
        return;
    painter.setPen(QPen(Qt::black, std::max(s / 2, 1.0)));
    const double startPos = pixelOf(in, xAxis, log ? std::pow(10.0, start) : start);
    for (int k = 1; k <= kMaxTicks * 10; ++k) {
        double pos = 0;
        if (!log) {
            pos = startPos + k * minorPixelStep;
        } else {
            // Snapped, so that a whole decade reached in steps is that decade.
            const double v = std::nearbyint((start + k * t.minor) * 1e9) / 1e9;
            double f = std::abs(v - std::floor(v));
            if (f <= 1e-10)
                f = 1;
            pos = pixelOf(in, xAxis, decimalValue(std::nearbyint(f * 1e9) / 1e9,
                                                  int(std::floor(v))));
        }
        if (!std::isfinite(pos))
            break;
        if (xAxis) {
            if (pos > W - a.right)
                break;
            if (!(pos > a.left))
                continue;
            if (in.onMinorTick)
                in.onMinorTick(true, pos);
            painter.drawLine(QPointF(pos, H - a.bottom), QPointF(pos, H - a.bottom - minorLength));
            painter.drawLine(QPointF(pos, a.top), QPointF(pos, a.top + minorLength));
        } else {
            if (pos < a.top || pos > 100 * H)
                break;
            if (!(pos < H - a.bottom))
                continue;
            if (in.onMinorTick)
                in.onMinorTick(false, pos);
            painter.drawLine(QPointF(W - a.right, pos), QPointF(W - a.right - minorLength, pos));
            painter.drawLine(QPointF(a.left, pos), QPointF(a.left + minorLength, pos));
        }
    }
}

} // namespace

TickStep tickStep(double d)
{
    TickStep t;
    if (!std::isfinite(d) || !(d > 0))
        return t;
    int power = -int(modMathSpecialFuncs::ord(d));
    double u = 1 / std::pow(10.0, -power);
    double m = d * u;
    for (int k = 0; k < 400 && m < 0.5; ++k) {
        m *= 10;
        u *= 10;
        ++power;
    }
    for (int k = 0; k < 400 && m > 14; ++k) {
        m /= 10;
        u /= 10;
        --power;
    }
    struct Factor {
        double below, step, minor;
    };
    static constexpr Factor kFactors[] = {
        {1.5, 1, 0.2}, {3.4, 2, 0.5}, {4.3, 4, 1}, {7.5, 5, 1}, {1e300, 10, 2}};
    for (const Factor& f : kFactors) {
        if (m < f.below) {
            t.step = f.step / u;
            t.minor = f.minor / u;
            t.factor = f.step;
            break;
        }
    }
    t.u = u;
    t.power = power;
    return t;
}

double TickStep::multiple(double k) const
{
    return decimalValue(k * factor, -power);
}

double decimalValue(double m, int k)
{
    // A power of ten up to 10^22 is exact, and one rounding of a whole m by it gives the
    // nearest double.
    if (std::abs(k) <= 22 && m == std::trunc(m) && std::abs(m) < 0x1p53)
        return k >= 0 ? m * std::pow(10.0, k) : m / std::pow(10.0, -k);
    if (!std::isfinite(m))
        return m;
    // Beyond it the power itself is rounded, and so would be its product: the decimal text
    // m·10^k is read once, which rounds once. m is written with the fewest digits that read
    // back as it, in exponent form, whose exponent takes k.
    char text[64];
    const auto written = std::to_chars(text, text + 40, m, std::chars_format::scientific);
    char* const e = std::find(text, written.ptr, 'e');
    int exponent = 0;
    const char* digits = e + 1 < written.ptr && e[1] == '+' ? e + 2 : e + 1;
    if (written.ec != std::errc() || e == written.ptr ||
        std::from_chars(digits, written.ptr, exponent).ec != std::errc())
        return k >= 0 ? m * std::pow(10.0, k) : m / std::pow(10.0, -k);
    const char* const end = std::to_chars(e + 1, text + sizeof text, exponent + k).ptr;
    double value = 0;
    const auto read = std::from_chars(text, end, value);
    // Past the number range: 0 below the least subnormal, infinity above the largest.
    if (read.ec != std::errc())
        return k < 0 ? std::copysign(0.0, m)
                     : std::copysign(std::numeric_limits<double>::infinity(), m);
    return value;
}

std::vector<double> logTickValues(double lo, double hi, double decadeStep,
                                  double pixelsPerDecade, double minDistance)
{
    std::vector<double> values;
    if (!(lo > 0) || !(hi >= lo) || !std::isfinite(hi) || !(pixelsPerDecade > 0) ||
        !std::isfinite(pixelsPerDecade))
        return values;
    decadeStep = std::max(1.0, std::nearbyint(decadeStep));
    static constexpr double kOne[] = {1}, kOneTwoFive[] = {1, 2, 5},
                            kAll[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::span<const double> mantissas = kOne;
    if (decadeStep == 1) {
        if (pixelsPerDecade * std::log10(10.0 / 9) >= minDistance)
            mantissas = kAll;
        else if (pixelsPerDecade * std::log10(2.0) >= minDistance)
            mantissas = kOneTwoFive;
    }
    // A bound that is itself a tick value counts as inside: a little slack, far below the
    // axis's own width (1.5 to 1.5000000000015 is no axis from 1.4999999985).
    const double slack = std::min(1e-9, (hi / lo - 1) * 1e-3);
    const auto inside = [&](double v) { return v >= lo * (1 - slack) && v <= hi * (1 + slack); };
    const double first = std::floor((std::floor(std::log10(lo)) - 1) / decadeStep) * decadeStep;
    int count = 0;
    for (int i = 0; i < kMaxTicks; ++i) {
        const double k = first + i * decadeStep;
        if (std::pow(10.0, k) > hi * 10 || k > 330)
            break;
        for (const double m : mantissas) {
            const double v = decimalValue(m, int(k));
            if (!(v > 0) || !std::isfinite(v))
                continue;
            values.push_back(v);
            if (inside(v))
                ++count;
        }
    }
    // Three labels at least make a value readable off the axis.
    if (count >= 3)
        return values;

    // Less than a decade or so: round multiples of the least step (1, 2 or 5 times a power of
    // ten) whose ticks keep the distance where they stand closest, at the top of the axis. A
    // step that keeps it at the top of the axis itself keeps it at every tick.
    // (expm1: an axis of a few doubles grows by less than a double's precision per label.)
    const double growth = std::expm1(std::log(10.0) * minDistance / pixelsPerDecade);
    // Never so close that two ticks round to one double (2E-16 about 1 still rounds to the
    // next one; the same double twice is one tick).
    const double least = std::max(lo * growth, 0.75 * doubleSpacing(hi));
    const double enough = std::max(hi * growth, least);
    if (!(least > 0) || !std::isfinite(enough))
        return values;
    const auto ticksOf = [&](double factor, int power) {
        std::vector<double> linear;
        const double step = decimalValue(factor, power);
        const double from = std::ceil(lo / step * (1 - slack));
        for (int i = 0; i < kMaxTicks; ++i) {
            const double v = decimalValue((from + i) * factor, power);
            if (v > hi * (1 + slack))
                break;
            if (v > 0)
                linear.push_back(v);
        }
        return linear;
    };
    const auto apart = [&](const std::vector<double>& ticks) {
        for (size_t k = 1; k < ticks.size(); ++k)
            if (pixelsPerDecade * std::log10(ticks[k] / ticks[k - 1]) < minDistance * (1 - slack))
                return false;
        return true;
    };
    for (int power = int(std::floor(std::log10(least))); power <= int(std::ceil(std::log10(enough)));
         ++power) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            const double step = decimalValue(factor, power);
            if (step < least * (1 - slack))
                continue;
            const std::vector<double> linear = ticksOf(factor, power);
            if (step >= enough * (1 - slack) || apart(linear))
                return linear.size() > size_t(count) ? linear : values;
        }
    }
    return values;
}

double& axisDecade()
{
    static double decade = 0;
    return decade;
}

namespace {

// The span of the last set-up call: zero snapping hides what lies within rounding of 0 at it.
double& snapSpan()
{
    static double span = 1;
    return span;
}

} // namespace

QString formatAxisNumber(double value, bool setUp, const QString& format, QString* formatUsed,
                         bool plain, bool zeroSnap)
{
    if (formatUsed)
        *formatUsed = format;
    double& decade = axisDecade();
    if (setUp) {
        const double l = std::log10(std::abs(value));
        decade = value == 0 || !std::isfinite(l) ? 0 : std::trunc(l);
        snapSpan() = std::isfinite(value) ? std::abs(value) : 0.0;
        return {};
    }
    if (value != 0 && QString::number(std::abs(value), 'g', 15).size() > 4) {
        const double l = std::log10(std::abs(value));
        if (std::isfinite(l)) {
            const double d = std::trunc(l);
            if (decade == 0 || std::abs(decade - d) > 2)
                decade = d;
            // Rounding noise of a sum of steps lies within a few ulps of the span, however
            // small the numbers of the axis are.
            if (std::abs(value) < 10 * kMachEps * snapSpan() && zeroSnap)
                return QStringLiteral("0");
        }
    }
    // One exponent letter in the whole diagram, as its status bar writes it.
    QString text = ComBas::formatNumber(value, format, true, plain, formatUsed);
    text.replace(QLatin1String("e+"), QLatin1String("E+"));
    text.replace(QLatin1String("e-"), QLatin1String("E-"));
    return text;
}

PixelRect scaleRect(const PixelRect& rect, double factor)
{
    const auto r = [factor](qint32 v) { return qint32(std::nearbyint(v * factor)); };
    return {r(rect.left), r(rect.top), r(rect.right), r(rect.bottom)};
}

int fontPixels(double points, const QPaintDevice& device)
{
    return std::max(1, int(std::lround(points * 20 / ComBas::twipsPerPixel(device))));
}

void drawRotatedText(QPainter& painter, const QString& text, double x, double y, int alignment,
                     bool useSurfaceFont, double angle, const QString& fontName, int fontSize,
                     bool bold)
{
    QFont font = painter.font();
    if (!useSurfaceFont) {
        font = QFont(ComBas::substituteFamily(fontName));
        font.setPixelSize(fontPixels(fontSize, *painter.device()));
        font.setBold(bold);
    }
    const QFontMetricsF metrics(font, painter.device());
    const double width = metrics.horizontalAdvance(text);
    const double height = metrics.height();
    switch (alignment) {
    case 1:
        x -= width;
        y -= height / 2;
        break;
    case 2: x -= width / 2; break;
    case 3:
        angle = 90;
        y += width / 2;
        break;
    default: break;
    }
    painter.save();
    painter.setFont(font);
    painter.translate(std::nearbyint(x), std::nearbyint(y));
    painter.rotate(-angle);
    painter.drawText(QPointF(0, metrics.ascent()), text);
    painter.restore();
}

namespace {

AxesInput withFormats(const AxesInput& in)
{
    AxesInput axes = in;
    for (QString* f : {&axes.xTickFormat, &axes.yTickFormat})
        if (f->trimmed().isEmpty())
            *f = QStringLiteral("0.#########e+##");
    return axes;
}

} // namespace

void drawAxes(QPainter& painter, const AxesInput& in)
{
    const AxesInput axes = withFormats(in);
    std::vector<QRectF> xBoxes, yBoxes;
    drawAxis(painter, axes, true, xBoxes, yBoxes);
    drawAxis(painter, axes, false, yBoxes, xBoxes);
}

bool labelsMeet(const QFontMetricsF& metrics, const QRectF& a, const QRectF& b, bool xAxis)
{
    const double gap = xAxis ? metrics.horizontalAdvance(QLatin1Char('0')) / 2 : 0.0;
    return a.adjusted(-gap, 0, gap, 0).intersects(b);
}

std::vector<AxisLabel> axisLabels(const QFontMetricsF& metrics, const AxesInput& in, bool xAxis)
{
    // Planned as drawAxes plans it, leaving the reference decade as it was.
    const double decade = axisDecade();
    const std::optional<AxisPlan> plan = planAxis(metrics, withFormats(in), xAxis);
    axisDecade() = decade;
    return plan ? plan->labels : std::vector<AxisLabel>();
}

} // namespace modPlot
