/*
 * Shows constants in one sortable grid and lets the user change, add and delete their own through
 * three fields below it. fillGrid builds the rows and gives them a key: -1 for a row that cannot
 * be edited, otherwise the index into state_.userConsts. selectionChanged then copies the current
 * row into the fields and its key into tag_, where change() looks it up. The edits pass inputCheck
 * or a question first, alter state_.userConsts, save, and fill the grid anew, because a removal
 * shifts the indexes that the rows hold. Sorting moves rows freely, so a row number must never be
 * used as an index of a constant.
 */
#include "toolwindows/constantspage.h"

#include "engine/evalstate.h"
#include "engine/reservednames.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/blanks.h"
#include "services/names.h"
#include "services/numberformat.h"
#include "services/rtfescape.h"
#include "services/texts.h"
#include "services/ui/msgdialog.h"
#include "services/ui/rtfplain.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTableWidget>

#include <cmath>

namespace {

// QColor takes red, green, blue, while the hexadecimal form beside it has blue in the high byte:
// FF D5 FE there is FE, D5, FF here.
const QColor fixedColour(0xFE, 0xD5, 0xFF); // &H00FFD5FE
const QColor userColour(0xDA, 0xFE, 0xCD);  // &H00CDFEDA

// The key lies on the item of column 0 alone, so rowKey has to read it there.
constexpr int kKeyRole = Qt::UserRole;
// The texts come in pairs: an even id is the description and the next odd id the shortcut. The
// last pair is therefore 2378 and 2379.
constexpr int kFirstFixed = 2210, kLastFixed = 2378;
constexpr int kTitleChange = 2756, kTitleAdd = 2762, kTitleDelete = 2765;
constexpr int kStyleInfo = 101, kStyleQuestion = 102, kStyleRefused = 103;
constexpr int kColumns = 4;

// The grid's generic comparison: texts that read as numbers compare as numbers and come before
// the others, which compare as text without regard to case.
class GridItem : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    // The grid's sort calls this for pairs of cells. "9" comes before "10" because both read as
    // numbers, although as text "10" would be first; "abc" follows both. A descending sort turns
    // the whole order round, so numbers then come last.
    bool operator<(const QTableWidgetItem& other) const override
    {
        const QString a = text(), b = other.text();
        const QChar dec = ComBas::sysDecimal();
        const std::optional<double> x = number(a, dec), y = number(b, dec);
        if (x && y)
            return *x < *y;
        // Exactly one of the two is a number here, and it is the smaller one: true if it is this
        // item, false if it is the other.
        if (x || y)
            return bool(x);
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }

private:
    // Yields no value for text that is not a number, which makes the comparison fall back to text.
    static std::optional<double> number(const QString& text, QChar dec)
    {
        if (!rt::isNumeric(text, dec))
            return std::nullopt;
        try {
            // A text can look numeric and still be too large to convert. It is then sorted as
            // text, since an exception must not leave a comparison in the middle of a sort.
            return rt::cdbl(text, dec);
        } catch (const checked::ArithmeticError&) {
            return std::nullopt;
        }
    }
};

// Returns the answer of showMsg. The callers that ask a question take 0 as consent and everything
// else as refusal. buttonsMinus1 is 0 for a plain message and 1 for a question with two buttons.
int ask(int text, const QStringList& values, const QString& caption0, const QString& caption1,
        int title, int buttonsMinus1, int defaultButton, int style)
{
    return ComBas::showMsg(ComBas::resText(text, values), caption0, caption1, QString(),
                           ComBas::resText(title), buttonsMinus1, QString::number(defaultButton),
                           style);
}

} // namespace

ConstantsPage::ConstantsPage(frmOPs& dialog, EvalState& state, std::function<void()> saveTable)
    : OpsPage(dialog), state_(state), saveTable_(std::move(saveTable))
{
    createControls();
}

// The controls get this page as their parent, so Qt deletes them with it and the arrays hold plain
// pointers. Positions are in twips, 1440 to the inch.
void ConstantsPage::createControls()
{
    setObjectName(QStringLiteral("Frame1_9"));
    setTitle(ComBas::resText(2701));
    QFont designFont(ComBas::substituteFamily(QStringLiteral("MS Sans Serif")));
    // 8.25 points are 11 pixels at 96 dpi.
    designFont.setPointSizeF(8.25);
    setFont(designFont);

    labels_[0] = new QLabel(ComBas::resText(2702), this);
    QFont bold = labels_[0]->font();
    bold.setBold(true);
    labels_[0]->setFont(bold);
    QPalette titlePalette = labels_[0]->palette();
    titlePalette.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
    labels_[0]->setPalette(titlePalette);
    placeTwips(labels_[0], 165, 405, 2200, 255);

    // buttons_ is filled without gaps, but the object names keep the numbers 0, 1, 2 and 6. cmdB
    // maps them back, so the two must stay in step.
    const int buttonIndex[4] = {0, 1, 2, 6};
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = new QPushButton(this);
        buttons_[i]->setObjectName(QStringLiteral("cmdB%1").arg(buttonIndex[i]));
        // Enter presses a button that has the focus; no button is the dialog's default.
        buttons_[i]->setAutoDefault(true);
    }
    buttons_[3]->setText(ComBas::resText(2703));
    buttons_[3]->setToolTip(ComBas::resText(2704));
    placeTwips(buttons_[3], 2400, 360, 1545, 300);
    const int captions[3] = {1335, 1338, 1333};
    for (int i = 0; i < 3; ++i) {
        buttons_[i]->setText(ComBas::resText(captions[i]));
        placeTwips(buttons_[i], 5205, 4155 + 345 * i, 1305, 300);
    }
    QObject::connect(buttons_[0], &QPushButton::clicked, this, [this] { changeClicked(); });
    QObject::connect(buttons_[1], &QPushButton::clicked, this, [this] { addClicked(); });
    QObject::connect(buttons_[2], &QPushButton::clicked, this, [this] { deleteClicked(); });
    QObject::connect(buttons_[3], &QPushButton::clicked, this, [this] { copyTable(); });

    const QColor swatches[2] = {fixedColour, userColour};
    for (int i = 0; i < 2; ++i) {
        auto* swatch = new QLabel(this);
        swatch->setObjectName(QStringLiteral("Picture4_%1").arg(i));
        // A label does not paint the Window colour of its palette by itself; without this the
        // swatch would stay the colour of the page.
        swatch->setAutoFillBackground(true);
        QPalette p = swatch->palette();
        p.setColor(QPalette::Window, swatches[i]);
        swatch->setPalette(p);
        swatch->setFrameShape(QFrame::Box);
        placeTwips(swatch, 4215, 225 + 240 * i, 160, 160);
        labels_[1 + i] = new QLabel(ComBas::resText(2705 + i), this);
        labels_[1 + i]->setObjectName(QStringLiteral("Label2_%1").arg(39 + i));
        placeTwips(labels_[1 + i], 4440, 195 + 240 * i, 2250, 225);
    }

    grid_ = new QTableWidget(0, kColumns, this);
    grid_->setObjectName(QStringLiteral("constGrid"));
    // Cells are not edited in place: input goes through the fields below, where inputCheck can
    // test it before a constant changes.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 4);
    grid_->horizontalHeader()->setSectionsClickable(true);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->setWordWrap(false);
    placeTwips(grid_, 15, 720, 6705, 3270);
    // The signal also fires while fillGrid empties and refills the grid. addRow inserts a row
    // before it sets the items, so without the filling_ test selectionChanged could read cells
    // that do not exist yet.
    QObject::connect(grid_, &QTableWidget::currentCellChanged, this, [this] {
        if (filling_)
            return;
        if (grid_->hasFocus())
            chosen_ = true; // moved there with the keys
        selectionChanged();
    });
    // A press on the row that is already current changes no cell and gives no currentCellChanged,
    // yet it counts as a choice.
    QObject::connect(grid_, &QTableWidget::cellPressed, this, [this] { chosen_ = true; });
    QObject::connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
                     [this](int column) { headerClicked(column); });

    const struct {
        int label, top, width;
        OpsField::Kind kind;
    } rows[3] = {{2707, 4080, 3225, OpsField::Kind::Value},
                 {2708, 4425, 3225, OpsField::Kind::Value},
                 {2709, 4770, 1320, OpsField::Kind::Shortcut}};
    const int labelNumbers[3] = {48, 44, 64};
    for (int i = 0; i < 3; ++i) {
        labels_[3 + i] = new QLabel(ComBas::resText(rows[i].label), this);
        labels_[3 + i]->setObjectName(QStringLiteral("Label2_%1").arg(labelNumbers[i]));
        placeTwips(labels_[3 + i], 135, rows[i].top + 45, 1200, 255);
        fields_[i] = new OpsField(dialog_, rows[i].kind, this);
        fields_[i]->setObjectName(QStringLiteral("txtS%1").arg(24 + i));
        placeTwips(fields_[i], 1380, rows[i].top, rows[i].width, 285);
    }
}

// Numbers 24 to 26 lead to fields_[0] to fields_[2], the same numbers as in the object names. Any
// other number gives null.
OpsField* ConstantsPage::txtS(int index) const
{
    return index >= 24 && index <= 26 ? fields_[index - 24] : nullptr;
}

// Number 6 leads to buttons_[3]; numbers without a button give null.
QPushButton* ConstantsPage::cmdB(int index) const
{
    switch (index) {
    case 0: case 1: case 2: return buttons_[index];
    case 6: return buttons_[3];
    default: return nullptr;
    }
}

// A row without an item also gives -1, so callers treat it like a row that cannot be edited.
int ConstantsPage::rowKey(int row) const
{
    const QTableWidgetItem* item = grid_->item(row, 0);
    return item ? item->data(kKeyRole).toInt() : -1;
}

// Sets the headers first, then fills the grid with row 0 selected. chosen_ is cleared after that,
// so that this first selection does not count as the user's choice in readPage.
void ConstantsPage::setupPage(DialogRequest& work)
{
    // The header captions come padded with blanks, which set the column widths.
    const QStringList format = ComBas::resText(2750).split(u'|');
    QStringList captions;
    for (int c = 0; c < kColumns; ++c) {
        // A format with too few parts leaves the remaining headers empty. A leading <, ^ or > is
        // cut off and has no effect, as the loop below aligns the headers to the left.
        QString caption = c < format.size() ? format[c] : QString();
        if (caption.startsWith(u'<') || caption.startsWith(u'^') || caption.startsWith(u'>'))
            caption.remove(0, 1);
        // Measured before the blanks are trimmed, or the padding would be lost. The widths of
        // columns 0 and 2 are replaced later by fitValues; those of columns 1 and 3 stay.
        grid_->setColumnWidth(c, grid_->fontMetrics().horizontalAdvance(caption) + 8);
        captions.append(ComBas::trimBlanks(caption));
    }
    grid_->setHorizontalHeaderLabels(captions);
    for (int c = 0; c < kColumns; ++c)
        grid_->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (work.selectMode == 1)
        dialog_.okButton()->setText(ComBas::resText(1320));
    fillGrid(0);
    selectionChanged();
    chosen_ = false;
    dialog_.setWindowTitle(ComBas::resText(2701)); // the constants manager is no settings dialog
}

// Hands back an empty caption unless a row is selected and the user chose it. The table is saved
// in either case.
bool ConstantsPage::readPage(DialogRequest& work)
{
    // The shortcut of a constant the user chose in the list; the row that stands selected after
    // the start or an addition or deletion was chosen by nobody.
    work.caption.clear();
    if (const int row = selectedRow(); row >= 0 && chosen_)
        work.caption = grid_->item(row, 1)->text();
    saveTable();
    return true;
}

// A change is in force for every formula at once, so it is kept at once: a constant the user
// added and used is there at the next start, however the dialog is closed.
void ConstantsPage::saveTable()
{
    // Calling an empty std::function throws, so a page made without a save function skips the
    // saving.
    if (saveTable_)
        saveTable_();
}

// Gives -1 when no row is current, so callers need to test just for a negative number.
int ConstantsPage::selectedRow() const
{
    const int row = grid_->currentRow();
    return row >= 0 && row < grid_->rowCount() ? row : -1;
}

// Appends a row. The grid's automatic sorting is off, so the row stays at this number until its
// cells are set; fillGrid sorts once at the end.
void ConstantsPage::addRow(const QString& name, const QString& shortcut, const QString& value,
                           int key)
{
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    const QString cells[kColumns] = {name, shortcut, value, QString()};
    // The fourth column gets an item too, although its text is empty: copyTable reads the item of
    // every column without a null test.
    for (int c = 0; c < kColumns; ++c) {
        auto* item = new GridItem(cells[c]);
        item->setBackground(key < 0 ? fixedColour : userColour);
        if (c == 0)
            item->setData(kKeyRole, key);
        grid_->setItem(row, c, item);
    }
}

// Rebuilds the grid from the texts, the user variables and the user constants. A negative
// selectRow keeps the present row position; 0 or more selects that row. It must run after each
// change of the user constants, as the keys in the rows are their old indexes.
void ConstantsPage::fillGrid(int selectRow)
{
    filling_ = true;
    grid_->setUpdatesEnabled(false);
    // Has to be read before the rows are removed, which also clears the current row. This is a
    // position and not a constant: after the sort another constant may stand there. Without a
    // current row it becomes 0.
    const int remembered = selectRow >= 0 ? selectRow : std::max(selectedRow(), 0);
    grid_->setRowCount(0);

    QSet<QString> fixed; // the shortcuts of the fixed constants, as the names compare
    for (int id = kFirstFixed; id <= kLastFixed; id += 2) {
        const QString symbol = ComBas::resText(id + 1);
        // An id whose text has no underscore holds no constant and is skipped.
        if (!symbol.contains(u'_'))
            continue;
        // A constant the menus define by its value ("c_em|0.577...") is listed by its name.
        const QString shortcut = symbol.section(u'|', 0, 0);
        // Trimmed and case-folded, so that a user variable "C_EM" is recognised as the "c_em"
        // already listed.
        fixed.insert(ComBas::trimBlanks(shortcut).toCaseFolded());
        const frmOPs::FieldEvaluator& evaluate = frmOPs::fieldEvaluator();
        // Without an evaluator or a result the constant is still listed, with an empty value.
        const std::optional<QString> value = evaluate ? evaluate(shortcut) : std::nullopt;
        addRow(ComBas::resText(id), shortcut, value.value_or(QString()), -1);
    }
    // User variables count from 1 to Count(), whereas the user constants below count from 0.
    const cUserVars& vars = state_.userVars;
    // The menus keep the constants they define by value as user variables too: listed once.
    for (int id = 1; id <= vars.Count(); ++id)
        if (!fixed.contains(ComBas::trimBlanks(vars.varnFromID(id)).toCaseFolded()))
            addRow(vars.varDescFromID(id), vars.varnFromID(id), vars.valFromID(id), -1);
    const UserConstants& consts = state_.userConsts;
    for (int k = 0; k < consts.size(); ++k) {
        const UserConstant& c = consts.at(k);
        // The index itself is the key. Being 0 or more, it also gives the row the user colour and
        // makes it editable.
        addRow(c.description, c.name, rt::cstr(c.value, ComBas::sysDecimal()), k);
    }

    sortRows(sortColumn_, sortFlag_);
    fitValues();
    // A row beyond the last one (the last row was deleted) becomes the last row.
    const int row = std::min(remembered, grid_->rowCount() - 1);
    // An empty grid gives row -1 and no cell is made current.
    if (row >= 0)
        grid_->setCurrentCell(row, 0);
    // The signal handler did nothing during the refill, so selectionChanged is called once by hand
    // now that the rows are complete.
    filling_ = false;
    selectionChanged();
    grid_->setUpdatesEnabled(true);
}

// Every value is shown whole: the value column fits the longest one, and the name column gives
// way so that name, shortcut and value stand in the grid's width (a long name ends in "…" and is
// whole in the name field below).
void ConstantsPage::fitValues()
{
    // The value column is sized first, since its new width enters the sum below. For example, a
    // grid of 447 with a frame of 1, a scroll bar of 17 and columns of 100 and 120 leaves 447 - 2
    // - 17 - 100 - 120 = 208 for the names.
    grid_->resizeColumnToContents(2);
    const int room = grid_->width() - 2 * grid_->frameWidth() -
                     grid_->verticalScrollBar()->sizeHint().width() - grid_->columnWidth(1) -
                     grid_->columnWidth(2);
    const int least = grid_->fontMetrics().horizontalAdvance(QString(20, u'x'));
    // The name column keeps at least the width of 20 letters x, even if the columns together then
    // exceed the grid.
    grid_->setColumnWidth(0, std::max(room, least));
}

void ConstantsPage::sortRows(int column, bool descending)
{
    grid_->sortItems(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// One flag serves all columns: a first click on column 0 sorts ascending, and a following click on
// column 2 sorts descending.
void ConstantsPage::headerClicked(int column)
{
    if (column < 0 || column >= grid_->columnCount())
        return; // outside every column
    grid_->setUpdatesEnabled(false);
    sortColumn_ = column;
    sortRows(column, sortFlag_);
    sortFlag_ = !sortFlag_;
    // The current row moves with its item in the sort, so the list scrolls after it.
    if (const int row = selectedRow(); row >= 0)
        grid_->scrollToItem(grid_->item(row, 0));
    grid_->setUpdatesEnabled(true);
}

// Overwrites the three fields, so input not yet applied is lost when the row changes. Without a
// selected row the fields, buttons and tag_ stay as they were.
void ConstantsPage::selectionChanged()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    grid_->setUpdatesEnabled(false);
    fields_[0]->setText(grid_->item(row, 0)->text());
    // The fields stand in the order name, value, shortcut but the columns in the order name,
    // shortcut, value; hence column 2 before column 1.
    fields_[1]->setText(grid_->item(row, 2)->text());
    fields_[2]->setText(grid_->item(row, 1)->text());
    const int key = rowKey(row);
    // Changing and deleting need a user constant. Adding stays possible from any row.
    buttons_[0]->setEnabled(key >= 0);
    buttons_[2]->setEnabled(key >= 0);
    tag_ = QString::number(key);
    grid_->scrollToItem(grid_->item(row, 0));
    grid_->setUpdatesEnabled(true);
}

// Tells the user why the input is refused, then puts the focus in the field at fault and marks it.
// The shortcut is escaped because it is inserted into a message text in RTF.
void ConstantsPage::refuse(OpsField* field, int text, int title, int style,
                           const QString& shortcut)
{
    ask(text, {ComBas::rtfEscape(shortcut)}, QStringLiteral("OO"), QString(), title, 0, 0, style);
    field->setFocus(Qt::OtherFocusReason);
    field->showError();
}

// Checks shortcut and value and hands both back. On false the message has already been shown, so
// callers simply return and must not use the two results.
bool ConstantsPage::inputCheck(QString& shortcut, double& value)
{
    shortcut = ComBas::trimBlanks(fields_[2]->text());
    // This test has to come first: front() below needs a text that is not empty.
    if (shortcut.isEmpty()) {
        refuse(fields_[2], 2770, kTitleChange, kStyleInfo);
        return false;
    }
    if (shortcut.front().isDigit()) {
        refuse(fields_[2], 2771, kTitleChange, kStyleInfo);
        return false;
    }
    const QChar dec = ComBas::sysDecimal();
    QString text = fields_[1]->text();
    // Text that is no number is tried as a formula. If the evaluator answers "6" to "2*3", the
    // field shows 6 from then on, and the constant keeps the number and not the formula.
    if (!rt::isNumeric(text, dec)) {
        const frmOPs::FieldEvaluator& evaluate = frmOPs::fieldEvaluator();
        const std::optional<QString> result = evaluate ? evaluate(text) : std::nullopt;
        if (result) {
            text = *result;
            fields_[1]->setText(text);
        }
    }
    // A value the file of user constants could not keep counts as invalid too.
    bool valid = rt::isNumeric(text, dec);
    if (valid) {
        try {
            value = rt::cdbl(text, dec);
            // Infinity and NaN are refused like text that is no number.
            valid = std::isfinite(value);
        } catch (const checked::ArithmeticError&) {
            valid = false;
        }
    }
    if (!valid) {
        refuse(fields_[1], 2772, kTitleChange, kStyleInfo);
        return false;
    }
    return true;
}

// Writes the fields over the selected user constant and removes others of the same shortcut. Every
// question and refusal comes before the first alteration, so a return on the way leaves the
// constants untouched.
void ConstantsPage::change(bool replaceConfirmed)
{
    QString shortcut;
    double value = 0;
    if (!inputCheck(shortcut, value))
        return;
    bool ok = false;
    // A tag_ that is no number counts as -1, that is, no user constant selected.
    int index = tag_.toInt(&ok);
    if (!ok)
        index = -1;
    UserConstants& consts = state_.userConsts;
    if (index < 0 || index > consts.userConstCount()) {
        // With no user constant to change, the input is offered as a new one. addClicked reads the
        // fields itself, so they must not be refilled before it.
        if (ask(2760, {ComBas::rtfEscape(shortcut)}, ComBas::resText(1338),
                QStringLiteral("AA"), kTitleChange, 1, 1, kStyleQuestion) == 0)
            addClicked();
        fillGrid();
        return;
    }

    // Another row of the same shortcut: replacing it is asked once; a user constant then goes,
    // a fixed constant or user variable cannot.
    const int selected = selectedRow();
    std::vector<int> replaced; // user-constant indexes
    int rowsBefore = 0;        // of those rows, the ones above the selected row
    // compare gives 0 for equal texts, so the test skips the selected row and all rows with a
    // different shortcut.
    for (int row = 0; row < grid_->rowCount(); ++row) {
        if (row == selected ||
            ComBas::trimBlanks(grid_->item(row, 1)->text()).compare(shortcut, Qt::CaseInsensitive))
            continue;
        if (!replaceConfirmed) {
            if (ask(2761, {ComBas::rtfEscape(shortcut), ComBas::resText(1364)},
                    ComBas::resText(1319), QStringLiteral("AA"), kTitleAdd, 1, 1,
                    kStyleQuestion) != 0)
                return;
            // One answer covers all further rows of this shortcut.
            replaceConfirmed = true;
        }
        const int key = rowKey(row);
        if (key < 0) {
            refuse(fields_[2], 2763, kTitleAdd, kStyleRefused, shortcut);
            return;
        }
        replaced.push_back(key);
        // Rows above the selected one move it up when they vanish: with row 7 selected and two of
        // them above, it is row 5 afterwards.
        if (row < selected)
            ++rowsBefore;
    }
    if (!ComBas::isFreeName(shortcut, false, EngineReservedNames(state_))) {
        refuse(fields_[2], reservedNameText(state_, shortcut), kTitleAdd, kStyleRefused, shortcut);
        return;
    }

    UserConstant entry = consts.at(index);
    entry.name = shortcut;
    entry.value = value;
    entry.description = fields_[0]->text();
    // Must come before the removals, while index is still right: with index 5, removing constant 2
    // first would move this one to 4.
    consts.replace(index, entry);
    // Sorting through reverse iterators gives descending order. Of 1 and 4, 4 goes first; removing
    // 1 first would turn 4 into 3.
    std::sort(replaced.rbegin(), replaced.rend());
    for (const int k : replaced)
        consts.removeAt(k);
    saveTable();
    // The max covers a missing selection (-1), which fillGrid would otherwise read as "keep the
    // present row".
    fillGrid(std::max(selected - rowsBefore, 0));
}

// Adds the fields as a new user constant. If the shortcut is already in the grid, it either
// becomes a change of the selected user constant or is refused.
void ConstantsPage::addClicked()
{
    QString shortcut;
    double value = 0;
    if (!inputCheck(shortcut, value))
        return;
    const int selected = selectedRow();
    for (int row = 0; row < grid_->rowCount(); ++row) {
        if (ComBas::trimBlanks(grid_->item(row, 1)->text()).compare(shortcut, Qt::CaseInsensitive))
            continue;
        // It is the selected row that must be a user constant, not the row found: change()
        // overwrites the selected one and removes the other. If the row found is a fixed one,
        // change() refuses.
        if (selected >= 0 && rowKey(selected) >= 0) {
            if (ask(2761, {ComBas::rtfEscape(shortcut), ComBas::resText(1364)},
                    ComBas::resText(1319), QStringLiteral("AA"), kTitleChange, 1, 1,
                    kStyleQuestion) == 0)
                change(true);
        } else {
            refuse(fields_[2], 2763, kTitleChange, kStyleRefused, shortcut);
        }
        return;
    }
    if (!ComBas::isFreeName(shortcut, false, EngineReservedNames(state_))) {
        refuse(fields_[2], reservedNameText(state_, shortcut), kTitleChange, kStyleRefused,
               shortcut);
        return;
    }
    state_.userConsts.add({.name = shortcut, .description = fields_[0]->text(), .value = value});
    saveTable();
    fillGrid();
    // The row now selected was not picked by the user, so OK hands back no shortcut until one is.
    chosen_ = false;
}

// Can be called without the button, so the key is tested here again even though the button is
// disabled for other rows.
void ConstantsPage::deleteClicked()
{
    const int row = selectedRow();
    const int key = row >= 0 ? rowKey(row) : -1;
    UserConstants& consts = state_.userConsts;
    if (key < 0 || key > consts.userConstCount())
        return;
    if (ask(2764, {ComBas::rtfEscape(grid_->item(row, 1)->text())}, QStringLiteral("JJ"),
            QStringLiteral("NN"), kTitleDelete, 1, 1, kStyleQuestion) != 0)
        return;
    consts.removeAt(key);
    saveTable();
    // Constants after the removed one now have an index lower by one; the refill renews the keys
    // before they are read again.
    fillGrid();
    chosen_ = false;
}

// Puts the table on the clipboard in the order shown, headers first: tabs between the cells and CR
// LF after each line.
void ConstantsPage::copyTable()
{
    QString text;
    const auto appendRow = [&text](const QStringList& cells) {
        // Takes the first three cells and drops the fourth, which addRow leaves empty.
        text += cells.mid(0, kColumns - 1).join(u'\t') + QStringLiteral("\r\n");
    };
    QStringList header;
    for (int c = 0; c < kColumns; ++c)
        header.append(grid_->horizontalHeaderItem(c)->text());
    appendRow(header);
    for (int row = 0; row < grid_->rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < kColumns; ++c)
            cells.append(grid_->item(row, c)->text());
        appendRow(cells);
    }
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(text);
}

void registerConstantsPage(EvalState& state, std::function<void()> saveTable)
{
    // The factory keeps a reference to state, which must outlive every page it makes, but its own
    // copy of saveTable.
    frmOPs::registerPage(9, [&state, saveTable](frmOPs& dialog) {
        return new ConstantsPage(dialog, state, saveTable);
    });
}
