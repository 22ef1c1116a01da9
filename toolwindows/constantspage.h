#pragma once

#include "toolwindows/frmops.h"

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;
struct EvalState;

// Page 9 of the multi-page dialog, the constants manager: one grid of the fixed constants, the
// user variables and the user constants. The user constants are changed, added and deleted
// through the three fields under the grid, take effect at once and are saved at once; OK hands
// back the shortcut of the selected row.
class ConstantsPage : public OpsPage {
public:
    // saveTable writes the user constants to their file (the main window's task 71).
    ConstantsPage(frmOPs& dialog, EvalState& state, std::function<void()> saveTable);

    QSize designSize() const override { return {6735, 5160}; }
    void setupPage(DialogRequest& work) override;
    bool readPage(DialogRequest& work) override;

    // The buttons cmdB(0) change, cmdB(1) add, cmdB(2) delete and cmdB(6) copy table.
    void changeClicked() { change(false); }
    void addClicked();
    void deleteClicked();
    void copyTable();
    // A click on the header of a column: sorts by it, ascending and descending in turn.
    void headerClicked(int column);

    QTableWidget* constGrid() const { return grid_; }
    // 24 name (the description), 25 value, 26 shortcut.
    OpsField* txtS(int index) const;
    QPushButton* cmdB(int index) const;
    // -1 for a fixed constant or user variable, else the index into the user constants.
    int rowKey(int row) const;
    int sortColumn() const { return sortColumn_; }

private:
    void createControls();
    void fillGrid(int selectRow = -1);
    void fitValues();
    void addRow(const QString& name, const QString& shortcut, const QString& value, int key);
    void sortRows(int column, bool descending);
    void selectionChanged();
    int selectedRow() const;
    bool inputCheck(QString& shortcut, double& value);
    // The change, with the question about replacing another constant already answered.
    void change(bool replaceConfirmed);
    void refuse(OpsField* field, int text, int title, int style, const QString& shortcut = {});
    void saveTable();

    EvalState& state_;
    std::function<void()> saveTable_;
    QTableWidget* grid_ = nullptr;
    OpsField* fields_[3] = {};
    QPushButton* buttons_[4] = {}; // 0, 1, 2, 6
    QLabel* labels_[6] = {};
    QString tag_ = QStringLiteral("-1"); // the key of the selected row
    int sortColumn_ = 0;
    bool sortFlag_ = false; // the next header click sorts descending
    bool filling_ = false;
    bool chosen_ = false; // the user chose the selected row
};

// Makes ConstantsPage the page 9 of every later request.
void registerConstantsPage(EvalState& state, std::function<void()> saveTable);
