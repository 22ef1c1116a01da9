/*
 * Keeps matrices in two vectors behind one range of ids: below kFirstTempId an id is an index into
 * userFields_, from there on an index into tempFields_. slot() turns an id into its record and
 * throws for one that does not exist. A matrix refers to its imaginary part by imagIndex, 0
 * meaning none, and a kept result names that part "#" plus its own name. A user record with an
 * empty name is a free slot; deleting resets a record in place, so the other ids stay as they are.
 * Changes take a new generation_ from bindingepoch::advance(). References into either vector last
 * only until that vector grows.
 */
#include "matrixstore/matrixstore.h"

#include "matrixstore/datacommands.h"
#include "matrixstore/numbervalue.h"
#include "platform/core/bindingepoch.h"
#include "platform/core/checked.h"
#include "services/texts.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

// Only case is ignored, not blanks: storeMatrix and keepResult trim a name before they look it up.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

constexpr int kCellBoundText = 3490; // the cell bound with the cells asked for

[[noreturn]] void invalidId()
{
    throw checked::ArithmeticError(checked::ArithmeticError::Kind::SubscriptOutOfRange);
}

// The decimal digits of a count of any size.
std::string digitsOf(unsigned __int128 n)
{
    std::string digits;
    // The loop runs at least once, so 0 gives "0"; 305 is built from its end as "5", "05", "305".
    do {
        digits.insert(digits.begin(), char('0' + int(n % 10)));
        n /= 10;
    } while (n != 0);
    return digits;
}

}  // namespace

// Throws unless a matrix of this size is within the cell bound, and then has the memory for it
// checked. Negative sizes count as 0; 3 rows of 4 columns are 12 cells, or 96 bytes at 8 bytes a
// double.
void MatrixStore::checkCellCount(std::int64_t rows, std::int64_t columns)
{
    // Two 63-bit sizes multiply within 126 bits: the count is exact for any size.
    const auto r = static_cast<unsigned __int128>(std::max<std::int64_t>(rows, 0));
    const auto c = static_cast<unsigned __int128>(std::max<std::int64_t>(columns, 0));
    const unsigned __int128 cells = r * c;
    if (cells > static_cast<unsigned __int128>(kMaxCells))
        throw checked::ArithmeticError(checked::ArithmeticError::Kind::OutOfMemory, kCellBoundText,
                                       {digitsOf(kMaxCells), digitsOf(r), digitsOf(c),
                                        digitsOf(cells)});
    // The count is at most kMaxCells here, so the narrowing to 64 bits loses nothing.
    memoryroom::check(std::uint64_t(cells) * sizeof(double));
}

QString MatrixStore::notFoundText()
{
    return ComBas::resText(3391);
}

MatrixStore::MatrixStore()
{
    initMatrixStore();
}

void MatrixStore::initMatrixStore()
{
    // The store starts with one unnamed record, so id 0 is valid and is the first free slot.
    userFields_.assign(1, MatrixField{});
    generation_ = bindingepoch::advance();
}

// With a counter of 2 after a creation, tempFields_ has three records and the ids kFirstTempId to
// kFirstTempId + 2 are valid. Negative ids are not.
bool MatrixStore::isValidId(int matrixId) const
{
    if (matrixId >= kFirstTempId)
        return std::size_t(matrixId - kFirstTempId) < tempFields_.size();
    return matrixId >= 0 && std::size_t(matrixId) < userFields_.size();
}

const MatrixField& MatrixStore::slot(int matrixId) const
{
    if (!isValidId(matrixId))
        invalidId();
    if (matrixId >= kFirstTempId)
        return tempFields_[std::size_t(matrixId - kFirstTempId)];
    return userFields_[std::size_t(matrixId)];
}

MatrixField& MatrixStore::slot(int matrixId)
{
    // The const overload does the check and the lookup; the cast is allowed because this object
    // itself is not const.
    return const_cast<MatrixField&>(std::as_const(*this).slot(matrixId));
}

std::optional<int> MatrixStore::findMatrix(const QString& key, bool wantImag) const
{
    // A key that reads as a number is an id and is never looked up as a name.
    if (matrixvalue::isNumeric(key))
        return findMatrix(matrixvalue::readWholeNumber(key), wantImag);
    const std::optional<int> i = indexOfName(key);
    if (i && wantImag)
        return userFields_[std::size_t(*i)].imagIndex;
    return i;
}

// Only the request for the imaginary part checks the id; otherwise it comes back as given, and the
// caller has to check it.
int MatrixStore::findMatrix(int id, bool wantImag) const
{
    return wantImag ? slot(id).imagIndex : id;
}

// The first match wins. An empty name matches the first free slot, so a caller must rule it out if
// it means a real name.
std::optional<int> MatrixStore::indexOfName(const QString& name) const
{
    for (std::size_t i = 0; i < userFields_.size(); ++i) {
        if (sameName(userFields_[i].name, name))
            return int(i);
    }
    return std::nullopt;
}

bool MatrixStore::isDataName(const QString& name) const
{
    return indexOfName(name).has_value();
}

// The slot is not reserved: it stays free until its record gets a name, and a second call before
// that returns the same index. Appending a slot may move the records and end references into
// userFields_.
int MatrixStore::getFreeDataSlot(int start)
{
    for (std::size_t i = std::size_t(std::max(start, 0)); i < userFields_.size(); ++i) {
        if (userFields_[i].name.isEmpty())
            return int(i);
    }
    userFields_.emplace_back();
    generation_ = bindingepoch::advance();
    return int(userFields_.size() - 1);
}

// An imagOverride of 0 keeps the stored link to the imaginary part; any other value replaces it in
// the copy alone.
MatrixField MatrixStore::getMatrix(int matrixId, int imagOverride) const
{
    const MatrixField& held = slot(matrixId);
    checkCellCount(held.rowCount(), held.columnCount()); // a copy of a large matrix is a large request
    MatrixField copy = held;
    if (imagOverride != 0)
        copy.imagIndex = imagOverride;
    return copy;
}

const MatrixField& MatrixStore::field(int matrixId) const
{
    return slot(matrixId);
}

MatrixField& MatrixStore::mutableField(int matrixId)
{
    MatrixField& f = slot(matrixId);
    // The generation advances when the reference is handed out, before the caller writes. Writes
    // through a reference kept for later do not advance it again.
    generation_ = bindingepoch::advance();
    return f;
}

// The record goes one of three ways. A temporary id has its slot overwritten and the name is
// ignored; a user id with named false leaves that slot alone and stores into a new temporary, so
// the returned id differs; a user id with named true overwrites the slot. The caller must go on
// with the returned id.
int MatrixStore::storeMatrix(int matrixId, MatrixField record, bool named,
                             const QString& name)
{
    const QString trimmed = name.trimmed();
    generation_ = bindingepoch::advance();
    if (matrixId >= kFirstTempId) {
        slot(matrixId) = std::move(record);
        return matrixId;
    }
    if (!named) {
        const int id = createNewTempMatrix(-1);
        slot(id) = std::move(record);
        return id;
    }
    // Check the target before anything is deleted, so that a bad id loses nothing.
    if (!isValidId(matrixId))
        invalidId();
    // The old holder of the name may be the target itself. That is harmless, as record is a
    // separate object and deleting does not shift any index. The test for an empty name is needed
    // because an empty name would find a free slot.
    if (!trimmed.isEmpty() && isDataName(trimmed))
        deleteMatrix(trimmed);
    MatrixField& target = slot(matrixId);
    target = std::move(record);
    if (trimmed.isEmpty())
        return matrixId;
    target.name = trimmed;
    refreshDataNameList();
    return matrixId;
}

// With the names A and B the list becomes "|A|B|" and dataNames_ becomes a blank, "A", "B", so
// names start at index 1. Free slots are skipped, so that index is not the matrix id. Has to run
// after every change of a name.
void MatrixStore::refreshDataNameList()
{
    dataNameList_ = QStringLiteral("|");
    for (const MatrixField& f : userFields_) {
        if (!f.name.isEmpty())
            dataNameList_ += f.name + QLatin1Char('|');
    }
    dataNames_ = (QLatin1Char(' ') + dataNameList_.chopped(1)).split(QLatin1Char('|'));
    generation_ = bindingepoch::advance();
}

// Takes last indices, not sizes: 2 and 1 give 3 rows of 2 columns, filled with zeros. A lastRow of
// -1 creates a record without such columns and ignores lastColumn. The checks come before the
// counter moves, so a refused size leaves the store unchanged.
int MatrixStore::createNewTempMatrix(int lastRow, int lastColumn)
{
    if (lastRow > -1) {
        if (lastColumn < 0)
            invalidId();
        checkCellCount(std::int64_t(lastRow) + 1, std::int64_t(lastColumn) + 1);
    }
    ++tempFieldCounter_;
    generation_ = bindingepoch::advance();
    const int id = kFirstTempId + tempFieldCounter_;
    // The size follows the counter, which also restores the length after clearTempFields has cut
    // the vector to one record. The records may move here.
    tempFields_.resize(std::size_t(tempFieldCounter_) + 1);
    if (lastRow > -1) {
        FieldColumn column{QString(), std::vector<double>(std::size_t(lastRow) + 1, 0.0)};
        slot(id).columns.assign(std::size_t(lastColumn) + 1, column);
    }
    return id;
}

bool MatrixStore::rename(const QString& key, const QString& newName)
{
    const std::optional<int> id = findMatrix(key, false);
    if (!id)
        return false;
    // Only user records can be renamed; the id of a temporary throws.
    if (*id < 0 || std::size_t(*id) >= userFields_.size())
        invalidId();
    MatrixField& f = userFields_[std::size_t(*id)];
    // The imaginary part keeps its "#" name in step with the matrix.
    if (f.imagIndex > 0 && f.imagIndex < kFirstTempId && isValidId(f.imagIndex)) {
        MatrixField& imag = slot(f.imagIndex);
        // The old name is still needed for this comparison, so the matrix itself is renamed
        // afterwards. An imaginary part under some other name keeps it.
        if (sameName(imag.name, QLatin1Char('#') + f.name))
            imag.name = QLatin1Char('#') + newName;
    }
    f.name = newName;
    refreshDataNameList();
    return true;
}

// Clearing the name is what frees a slot. The values shrink to a single 0, while other fields such
// as imagIndex stay, so deleteMatrix and keepResult set that one to 0 themselves.
MatrixField MatrixStore::resetRecord(MatrixField record)
{
    record.name.clear();
    record.columns.assign(1, FieldColumn{QString(), {0.0}});
    return record;
}

bool MatrixStore::deleteMatrix(const QString& name)
{
    const std::optional<int> i = indexOfName(name);
    if (!i)
        return false;
    MatrixField& f = userFields_[std::size_t(*i)];
    // The imaginary part is freed together with its matrix, whatever its name is.
    if (f.imagIndex > 0) {
        MatrixField& imag = slot(f.imagIndex);
        imag = resetRecord(std::move(imag));
        imag.imagIndex = 0;
    }
    f = resetRecord(std::move(f));
    f.imagIndex = 0;
    refreshDataNameList();
    return true;
}

void MatrixStore::clearTempFields()
{
    // The counter keeps its value, so the numbering goes on: after a counter of 5 the next
    // temporary is kFirstTempId + 6.
    tempFields_.assign(1, MatrixField{});
    generation_ = bindingepoch::advance();
}

void MatrixStore::deleteNotNamedUserfields()
{
    for (MatrixField& f : userFields_) {
        if (f.name.trimmed().isEmpty()) {
            f = resetRecord(std::move(f));
            generation_ = bindingepoch::advance();
            return;
        }
    }
}

// The store's own commands are tried first, then those of runDataCommand, and what neither knows
// goes to the handler. Failures are reported in two places: a failed rename sets errorText in the
// result, a failed delete writes to reply if one is given.
MatrixStore::CommandResult MatrixStore::matrixCommand(const QString& command,
                                                      const QVariant& value,
                                                      const QString& text, QVariant* reply)
{
    auto is = [&](const char* word) {
        return command.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    CommandResult result;
    if (is("CreateNewTempMatrix")) {
        const double lastRow = matrixvalue::readNumber(value);
        result.value = lastRow > -1
            ? createNewTempMatrix(matrixvalue::toWholeNumber(lastRow),
                                  matrixvalue::readWholeNumber(text))
            : createNewTempMatrix(-1);
    } else if (is("rename")) {
        if (!rename(value.toString(), text))
            result.errorText = notFoundText();
    } else if (is("delete")) {
        if (!deleteMatrix(value.toString()) && reply)
            *reply = notFoundText();
    } else if (is("clearTempFields")) {
        clearTempFields();
    } else if (is("deleteNotNamedUserfields")) {
        deleteNotNamedUserfields();
    } else if (runDataCommand(*this, command, value, text, reply, result)) {
        // a constructor, query, reduction or comparison
    } else if (unknownCommand_) {
        unknownCommand_(command);
    }
    return result;
}

void MatrixStore::setUnknownCommandHandler(std::function<void(const QString&)> handler)
{
    unknownCommand_ = std::move(handler);
}

// Takes an earlier value of the counter and drops the temporaries created since. Going back from 7
// to 3 ends the ids kFirstTempId + 4 to + 7, and the next temporary gets + 4 again, so no such id
// may be kept across the call.
void MatrixStore::releaseTemporariesAfter(int counter)
{
    if (tempFieldCounter_ <= counter)
        return;
    tempFieldCounter_ = counter;
    // A negative counter still leaves one record, and from -1 the next temporary gets kFirstTempId
    // itself.
    if (counter < 0)
        tempFields_.assign(1, MatrixField{});
    else
        tempFields_.resize(std::size_t(counter) + 1);
    generation_ = bindingepoch::advance();
}

void MatrixStore::endTopLevelEvaluation()
{
    if (tempFieldCounter_ > 0) {
        clearTempFields();
        deleteNotNamedUserfields();
    }
}

int MatrixStore::keepResult(const QString& target, int id, int imagId)
{
    const QString name = target.trimmed();
    // A temporary result moves into the name: its values are never held twice. A named one is
    // copied first, since it may be the target itself or its imaginary part.
    const auto taken = [this](int from) {
        return from >= kFirstTempId ? std::move(slot(from)) : MatrixField(slot(from));
    };
    // Both parts are taken out before any slot is freed or added, since either step could
    // overwrite or move the records they come from.
    MatrixField real = taken(id);
    std::optional<MatrixField> imag;
    if (imagId > 0)
        imag = taken(imagId);

    int a = 0;
    if (const std::optional<int> existing = indexOfName(name)) {
        // An existing name keeps its index, so ids that refer to it stay valid.
        a = *existing;
        // Free the old imaginary part so that it is reused instead of left behind.
        const int oldImag = userFields_[std::size_t(a)].imagIndex;
        if (oldImag > 0 && oldImag < kFirstTempId && isValidId(oldImag)) {
            MatrixField& old = slot(oldImag);
            if (sameName(old.name, QLatin1Char('#') + name)) {
                old = resetRecord(std::move(old));
                old.imagIndex = 0;
            }
        }
    } else {
        a = getFreeDataSlot(0);
    }
    real.name = name;
    // The link that came with the result is dropped; it is set again below once the imaginary part
    // has its own slot.
    real.imagIndex = 0;
    userFields_[std::size_t(a)] = std::move(real);
    if (imag) {
        // The real part already has its name in its slot, so that slot no longer counts as free.
        // Searching from a + 1 also keeps the index above 0, which would mean no imaginary part.
        // With the matrix in slot 3 and its old part just freed in slot 4, slot 4 is found again.
        const int d = getFreeDataSlot(a + 1);
        imag->name = QLatin1Char('#') + name;
        userFields_[std::size_t(d)] = std::move(*imag);
        userFields_[std::size_t(a)].imagIndex = d;
    }
    refreshDataNameList();
    return a;
}
