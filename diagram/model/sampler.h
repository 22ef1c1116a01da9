#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class CParser;
class CVariables;
struct EvalState;

namespace modPlot {

// Raises busyLevel for a sampling and lowers it when the sampling ends, unless a data-set
// plotter took the call over.
class BusyScope {
public:
    explicit BusyScope(EvalState& state);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    void handOver() { handedOver_ = true; }

private:
    EvalState& state_;
    bool handedOver_ = false;
};

// Writes a running variable through its slot, looked up again when the table changes.
class VariableWriter {
public:
    VariableWriter(CVariables& vars, const QString& name) : vars_(vars), name_(name) {}
    void set(double v);

private:
    CVariables& vars_;
    QString name_;
    int slot_ = -1;
    quint64 revision_ = 0;
};

// The value of a compiled term at the variables as they stand: a 1 x 1 matrix is its value, a
// larger one fails with the message that names the term.
double termValue(EvalState& state, CParser& parser, const QString& term, double& im);
// The value of a compiled term at one point of a plot, or NaN where the point has none: 0/0, or
// a value that overflowed (the engine's stand-in 1E+250 would be drawn as a value far off the
// true one). The evaluation's own 0/0 and overflow notes are not the plot's.
double pointValue(EvalState& state, CParser& parser, const QString& term, double& im);
// Keeps the evaluation's 0/0 and overflow notes over a sampling, which sets them per point.
class PointNotesScope {
public:
    explicit PointNotesScope(EvalState& state);
    ~PointNotesScope();
    PointNotesScope(const PointNotesScope&) = delete;
    PointNotesScope& operator=(const PointNotesScope&) = delete;

private:
    EvalState& state_;
    bool zeroByZero_;
    bool overflowReached_;
};
// Compiles a term once against the shared variables (names joined by ";", each added with
// the value 0) and runs it once to learn its kind (resultType 12 for a data set, a matrix
// larger than 1 x 1; resultCaption). False when the compile fails; evalErrorText says why.
bool compileTerm(EvalState& state, CParser& parser, CVariables& vars, const QString& term,
                 const QString& variables);

// One plot command: term over a running variable, or two terms (x and y of plotxy, radius and
// angle of plotpolar, given as secondTerm and term).
struct PlotRequest {
    QString term;
    QString variable;
    double start = 0;
    double end = 0;
    int pointCount = 100; // steps; 1 or less means 100
    qint32 lineColor = 255;
    int lineWidth = 1;
    int plotType = 0;     // curve type
    QString secondTerm;
    QString yRange;
    QString lineStyle = QStringLiteral("-"); // dash pattern
    bool rangeGiven = false; // a plot command: a range whose start is its end is refused
    bool colourLeftOut = false; // the command gave no line colour
    QString drawnBy; // a command's own drawing: CurveRequest::drawnBy
};

// The largest point count the sampler accepts; more is reported as out of memory.
inline constexpr int maxPlotPoints = 10'000'000;

// Samples the term into a curve of the current diagram. Failures (formula errors, a bad y
// range, Escape) go to evalErrorText; the result is 0, or the data-set plotter's when a term's
// value is a data set. Nothing when that plotter is not part of this build.
std::optional<double> plotFunction(EvalState& state, CVariables& vars, const PlotRequest& plot);

// The comment left when complex values were plotted by their real parts.
QString complexPartsWarning();

} // namespace modPlot
