#pragma once

#include "matrixstore/matrixdefinition.h"
#include "matrixstore/matrixstore.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ProgressDisplay;

// What became of a spreadsheet view.
struct SpreadsheetView {
    bool shown = false;
    QString unwrittenFile; // the file that could not be written, when that was the failure
    bool canceled = false; // Escape (or an end request) stopped the rows: nothing was shown
};

// What a matrix's text leaves out: its data type and the headers of its columns. The editor
// keeps them for the matrix it makes of the text again.
struct ColumnLabels {
    QString dataType;
    QStringList headers;
};

// The rows of a spreadsheet's file, handed to `write` piece by piece as they are made; false
// when Escape (or an end request) stopped them.
using SpreadsheetRows = std::function<bool(const std::function<void(QByteArrayView)>& write)>;

// What the data import and export need of the window layer: the clipboard's plain text, the
// file dialogs, the text editor windows and the spreadsheet view. The main window and the test
// driver install one.
class DataExchangeHost {
public:
    virtual ~DataExchangeHost() = default;
    virtual QString clipboardText() = 0;
    // What messages call the clipboard's text: "#", or the window it comes from.
    virtual QString clipboardName() { return QStringLiteral("#"); }
    virtual void setClipboardText(const QString& text) = 0;
    // Full paths of the chosen files; empty when the dialog was cancelled.
    virtual QStringList chooseOpenFiles(const QString& title, const QString& startPath) = 0;
    virtual QString chooseSaveFile(const QString& title, const QString& startPath) = 0;
    // A new text editor window holding the text, tagged with the name; labels are those of the
    // matrix the text shows.
    virtual void showTextEditor(const QString& text, const QString& name,
                                const ColumnLabels& labels) = 0;
    // The rows of a matrix (CSV) in the desktop's spreadsheet application; not shown when there
    // is none, its file could not be written or the rows were stopped.
    virtual SpreadsheetView showInSpreadsheet(const SpreadsheetRows& rows, const QString& sheetName) = 0;
};

// "point", "comma", "semicolon", "tab", "space", "newline" (case ignored) as their characters;
// any other text unchanged. load() and save() take one character as itself, blanks around it
// aside, and refuse an unknown word.
QString separatorFromName(const QString& name);

// The file a load() or save() argument names: the text without the blanks around it; in double
// quotes (the usual way to write a name with blanks), exactly what stands inside them.
QString fileNameOf(const QString& typed);

// A piece of data that is no plain number; nullopt with errorText when it may not be evaluated
// or fails.
using PieceEvaluator = std::function<std::optional<CellValue>(const QString&, QString& errorText)>;

struct ImportRequest {
    QString file;          // "#" the clipboard; empty or missing: the open dialog
    QString dataType;      // "all" or one letter a piece, "n" leaving a piece out
    int headerLines = 0;
    QString decimalSign;
    QString separator;
};

struct ImportResult {
    int id = 0;
    int imagId = 0;
    QString errorText;
    QString comment; // a line after the result: empty cells read as 0
};

// load(): the data of one or several text files, or of the clipboard, into a new temporary.
// Settings entry 22 keeps the first file chosen in the dialog.
ImportResult importData(MatrixStore& store, DataExchangeHost* host, ProgressDisplay* progress,
                        const PieceEvaluator& evaluate, const ImportRequest& request);

struct ExportRequest {
    double value = 0.0;    // a matrix id, or the real part of a number
    bool isMatrix = false;
    double imagPart = 0.0; // the id of the imaginary-part matrix, or the imaginary part
    QString file;          // "#" the clipboard; empty: the save dialog
    QString numberFormat;  // "default": the configured format; "exact": digits that read back
                           // as the same double; else a pattern of 0 # . E+ E-
    QString decimalSign;
    QString separator;
};

// save(): the text form of a matrix, or a number, into a file or onto the clipboard. Returns
// the error text (empty on success).
QString exportData(MatrixStore& store, DataExchangeHost* host, const ExportRequest& request);

// The text of a matrix for edit() in the editor: tabs between the cells, the digits that read
// back as the same doubles; none when Escape (or an end request) stopped it.
std::optional<QString> exactViewText(const MatrixStore& store, int id);

// The same digits as CSV for the spreadsheet, handed to `write` in pieces: UTF-8, the sheet's
// decimal sign, "," between the cells (";" under the decimal comma, as a spreadsheet of that
// language opens it), a cell holding the separator or a quote in quotes, LF after each row.
// False when Escape (or an end request) stopped it.
bool spreadsheetRows(const MatrixStore& store, int id, const std::function<void(QByteArrayView)>& write);

