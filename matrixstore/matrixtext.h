#pragma once

#include <QString>

class MatrixStore;
class ProgressDisplay;
struct MatrixField;

// The text form of a matrix: an optional head (name, size and data type, ":=", a common
// power-of-ten factor) and one line per row, cells joined by the separator. maxIndex > 0
// limits the body to matrices whose last row and column index are at most maxIndex; an empty
// formatText means the configured number format.
class MatrixTextForm {
public:
    virtual ~MatrixTextForm() = default;
    virtual QString matrixToText(const MatrixField& matrix, const QString& separator,
                                 bool rowLabels, bool commonFactor, bool showName,
                                 bool showSize, int maxIndex, const QString& formatText) = 0;
    // The same text appended to out, which a large matrix's text then needs no copy into.
    virtual void appendMatrixText(QString& out, const MatrixField& matrix,
                                  const QString& separator, bool rowLabels, bool commonFactor,
                                  bool showName, bool showSize, int maxIndex,
                                  const QString& formatText)
    {
        out += matrixToText(matrix, separator, rowLabels, commonFactor, showName, showSize,
                            maxIndex, formatText);
    }
};

// The text form over the store, which holds imaginary parts and answers the size. Every half
// second of a long run it polls Escape (stopping with the text made so far, ended by "#") and
// shows its progress.
class StoreMatrixText final : public MatrixTextForm {
public:
    explicit StoreMatrixText(MatrixStore& store, ProgressDisplay* progress = nullptr)
        : store_(store), progress_(progress)
    {
    }
    QString matrixToText(const MatrixField& matrix, const QString& separator, bool rowLabels,
                         bool commonFactor, bool showName, bool showSize, int maxIndex,
                         const QString& formatText) override;
    void appendMatrixText(QString& out, const MatrixField& matrix, const QString& separator,
                          bool rowLabels, bool commonFactor, bool showName, bool showSize,
                          int maxIndex, const QString& formatText) override;
    // True when Escape stopped the last text.
    bool stopped() const { return stopped_; }

private:
    MatrixStore& store_;
    ProgressDisplay* progress_;
    bool stopped_ = false;
};
