#pragma once

#include "matrixstore/dataexchange.h"
#include "toolwindows/editor.h"

#include <QStringList>

class frmZorv;
class SpreadsheetOpener;

// The data exchange of the main window: the system clipboard, the common file dialogs, the
// editor windows in the slots of editorForms, and the spreadsheet view through a CSV file in
// the Temporary folder (removed when the window goes).
class MainDataHost final : public DataExchangeHost, public EditorHost {
public:
    // opener: the spreadsheet application to use; null for the desktop's.
    explicit MainDataHost(frmZorv& main, SpreadsheetOpener* opener = nullptr);
    ~MainDataHost() override;

    QString clipboardText() override;
    void setClipboardText(const QString& text) override;
    QStringList chooseOpenFiles(const QString& title, const QString& startPath) override;
    QString chooseSaveFile(const QString& title, const QString& startPath) override;
    void showTextEditor(const QString& text, const QString& name,
                        const ColumnLabels& labels) override;
    SpreadsheetView showInSpreadsheet(const SpreadsheetRows& rows, const QString& sheetName) override;

    // The editor windows' side: the main window's toolbar pictures and the evaluation.
    QIcon editorToolbarPicture(const QString& key, bool large) const override;
    void editorVariableFromText(const QString& text, const QString& name,
                                const ColumnLabels& labels) override;
    // The editor window that the last showTextEditor used (curEditor).
    int& curEditor() { return curEditor_; }

    void setOpener(SpreadsheetOpener* opener) { opener_ = opener; }

private:
    frmZorv& main_;
    SpreadsheetOpener* opener_;
    QStringList csvFiles_;
    int curEditor_ = 0;
};
