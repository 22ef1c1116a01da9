#pragma once

#include "platform/core/checked.h"
#include "platform/core/memoryroom.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The store of every matrix: named matrices in userFields (ids 0 .. 99999), the
// temporaries of the running evaluation in tempFields (ids from 100000). Values are
// column-major: element (r, c) is columns[c].values[r].
//
// Failures: a name that is not found is returned as an empty optional / false (the
// caller reports notFoundText() as its error text); an invalid id (negative, beyond the
// last slot of its store) throws checked::ArithmeticError of the kind "subscript out of
// range" (platform/core/checked.h), which ends the calling statement.

struct FieldColumn {
    QString header;              // file name for imported columns, else empty
    std::vector<double> values;  // top to bottom
};

struct MatrixField {
    QString name;       // empty for a free slot; "#X" holds the imaginary parts of X
    QString dataType;   // one letter per column for plotting ("x", "y", "n"); may be empty
    QString source;     // folder the data import read it from
    int imagIndex = 0;  // id of the imaginary-part matrix; 0 = real
    std::vector<FieldColumn> columns;

    int rowCount() const { return columns.empty() ? 0 : int(columns.front().values.size()); }
    int columnCount() const { return int(columns.size()); }
};

class MatrixStore {
public:
    static constexpr int kFirstTempId = 100000;
    // Upper bound of the cells of one matrix: making and filling more cells than this takes
    // longer than a step may go without answering Escape.
    static constexpr std::int64_t kMaxCells = 50'000'000;

    // Out of memory (checked::ArithmeticError) when a matrix of this size exceeds kMaxCells (the
    // failure's text names the bound and the cells asked for) or what the system, the
    // address-space limit and the program's memory group still allow. Sizes below 0 count as 0.
    static void checkCellCount(std::int64_t rows, std::int64_t columns);

    // The fixed English text of a failed lookup.
    static QString notFoundText();

    MatrixStore();  // as after initMatrixStore()

    // userFields becomes one free slot; tempFields is left alone.
    void initMatrixStore();

    // A numeric key is the id itself (read as a whole number, halves to even); with
    // wantImag the imaginary id of that matrix (throws for an invalid id). Any other key
    // is a name looked up case-insensitively from slot 0 up: its id or imaginary id.
    // Empty when no name matches.
    std::optional<int> findMatrix(const QString& key, bool wantImag = false) const;
    // findMatrix for a known id: the id, or with wantImag its imagIndex.
    int findMatrix(int id, bool wantImag) const;

    // True when a slot of userFields has this name (case ignored; "" matches a free slot).
    bool isDataName(const QString& name) const;

    // First slot >= start whose name is exactly empty; appends one when there is none.
    int getFreeDataSlot(int start);

    // A copy of the matrix of the id; imagOverride, when not 0, replaces its imagIndex.
    MatrixField getMatrix(int matrixId, int imagOverride = 0) const;
    // The matrix of the id without copying.
    const MatrixField& field(int matrixId) const;
    // Write access to the matrix of the id (for in-place changes by the matrix code).
    MatrixField& mutableField(int matrixId);
    bool isValidId(int matrixId) const;

    // Keeps record: into a temporary slot in place; below 100000 and not named into a
    // new temporary; named into slot matrixId (an existing matrix of that name is
    // deleted first; a name of blanks leaves the record's name and the list alone).
    // Returns the id the record went to. A record passed as a temporary is moved, not copied.
    int storeMatrix(int matrixId, MatrixField record, bool named, const QString& name);

    // Rebuilds dataNameList ("|a|b|") and dataNames (" ", then the names in slot order).
    void refreshDataNameList();
    const QString& dataNameList() const { return dataNameList_; }
    // The name array of the matrix-name function group: element 0 is a single blank.
    const QStringList& dataNames() const { return dataNames_; }

    // --- store-management words ---
    // "CreateNewTempMatrix": the next temporary id. With lastRow > -1 the slot gets
    // lastColumn + 1 columns of lastRow + 1 zeros; else its columns stay as they are.
    int createNewTempMatrix(int lastRow = -1, int lastColumn = 0);
    // "rename": false (nothing changed) when the key names no matrix. The "#" imaginary part
    // is renamed with it and the name list rebuilt; the caller applies the name rules.
    bool rename(const QString& key, const QString& newName);
    // "delete": false when no matrix has that name (reply "Matrix not found"); frees the
    // imaginary part too and rebuilds the name list.
    bool deleteMatrix(const QString& name);
    // "clearTempFields": tempFields becomes the single empty slot 100000.
    void clearTempFields();
    // "deleteNotNamedUserfields": resets the first slot whose trimmed name is empty.
    void deleteNotNamedUserfields();

    // The word interpreter. Words are compared case-insensitively; value is a name, an
    // id or a row bound, text a name or a column bound. Besides the store-management words
    // above: "id", "unitvec", "getmatrixname", "getSizeString", "checkSize",
    // "getDataTypeString", "setDataType", "SUM", "PROD", "diff", "int" and "=" (value: the
    // ids of both operands, then of their imaginary parts). Unknown words go to the
    // unknown-word handler (the window layer shows them) and give an empty value.
    struct CommandResult {
        QVariant value;
        QString errorText;  // set when a lookup failed (the caller's evalErrorText)
    };
    CommandResult matrixCommand(const QString& command, const QVariant& value = {},
                                const QString& text = {}, QVariant* reply = nullptr);
    void setUnknownCommandHandler(std::function<void(const QString&)> handler);

    // --- one top-level evaluation ---
    // The newest temporary counted from 100000; -1 when none was made since the start
    // of the top-level evaluation.
    int tempFieldCounter() const { return tempFieldCounter_; }
    // A top-level compile: the next allocation starts again at 100000.
    void beginTopLevelEvaluation() { tempFieldCounter_ = -1; }
    // Drops the temporaries made since tempFieldCounter() gave counter (one pass of a loop
    // that made a number): the next allocation reuses their ids.
    void releaseTemporariesAfter(int counter);
    // A top-level evaluation ended without an error: drops the temporaries when two or
    // more were made.
    void endTopLevelEvaluation();
    // Keeps the matrix result {id, imagId} of a top-level evaluation under target
    // (blanks removed; the caller passes "ans" for an empty target) and rebuilds the
    // name list. Returns the slot of the kept matrix.
    int keepResult(const QString& target, int id, int imagId);

    const std::vector<MatrixField>& userFields() const { return userFields_; }
    const std::vector<MatrixField>& tempFields() const { return tempFields_; }

    // Grows with every change that can alter a name, a slot or an imaginary link, so
    // that callers can drop what they resolved against the store; each change also raises the
    // binding epoch of the compiled terms.
    std::uint64_t generation() const { return generation_; }

private:
    std::optional<int> indexOfName(const QString& name) const;
    MatrixField& slot(int matrixId);
    const MatrixField& slot(int matrixId) const;
    static MatrixField resetRecord(MatrixField record);

    std::vector<MatrixField> userFields_;
    std::vector<MatrixField> tempFields_;
    int tempFieldCounter_ = 0;
    QString dataNameList_ = QStringLiteral("|");
    QStringList dataNames_{QStringLiteral(" ")};
    std::function<void(const QString&)> unknownCommand_;
    std::uint64_t generation_ = 0;
};
