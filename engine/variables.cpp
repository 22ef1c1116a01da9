/*
 * Keeps the entries in a vector and maps each normalised name to its position there, so a caller
 * can resolve a name once and then work by slot. The vector and the hash must change together, or
 * a slot would point at the wrong entry. Changes that can move entries also advance the binding
 * epoch, which outdates held slots and addresses.
 */
#include "engine/variables.h"

#include "engine/enginetext.h"

#include "platform/core/bindingepoch.h"

namespace {

QString keyOf(const QString& name)
{
    // " X" and "x" both give the key "x".
    return name.trimmed().toCaseFolded();
}

} // namespace

// Revisions are unique over all tables, so a cached slot never matches a different table.
quint64 CVariables::nextRevision()
{
    return bindingepoch::advance();
}

// A copy is a table of its own; a table that ends, gives up its entries or takes another's
// moves the values that terms bound to it read.
CVariables::CVariables(const CVariables& other) : entries(other.entries), index(other.index) {}

CVariables::CVariables(CVariables&& other) noexcept
    : entries(std::move(other.entries)), index(std::move(other.index))
{
    // A moved-from container has no guaranteed content, so both are emptied to agree.
    other.entries.clear();
    other.index.clear();
    other.changes = nextRevision();
}

CVariables& CVariables::operator=(const CVariables& other)
{
    entries = other.entries;
    index = other.index;
    changes = nextRevision();
    return *this;
}

CVariables& CVariables::operator=(CVariables&& other) noexcept
{
    if (this == &other)
        return *this;
    entries = std::move(other.entries);
    index = std::move(other.index);
    other.entries.clear();
    other.index.clear();
    changes = nextRevision();
    other.changes = nextRevision();
    return *this;
}

CVariables::~CVariables()
{
    // Addresses from valueAddress end with the entries.
    bindingepoch::advance();
}

void CVariables::Add(const QString& varname, double value)
{
    const QString key = keyOf(varname);
    if (const auto it = index.constFind(key); it != index.constEnd()) {
        // Overwriting in place moves nothing, so the revision stays; the entry keeps its first
        // spelling.
        entries[size_t(it.value())].value = value;
        return;
    }
    entries.push_back(Entry{varname.trimmed(), value});
    index.insert(key, int(entries.size()) - 1);
    // push_back may reallocate, which moves every value's address.
    changes = nextRevision();
}

void CVariables::Remove(const QString& varname)
{
    const auto it = index.constFind(keyOf(varname));
    if (it == index.constEnd())
        return;
    entries.erase(entries.begin() + it.value());
    // Erasing shifts later entries down: with slot 0 of three removed, slots 1 and 2 become 0 and
    // 1.
    index.clear();
    for (int i = 0; i < int(entries.size()); ++i)
        index.insert(keyOf(entries[size_t(i)].name), i);
    changes = nextRevision();
}

void CVariables::Clear()
{
    entries.clear();
    index.clear();
    changes = nextRevision();
}

int CVariables::slotOf(const QString& varname) const
{
    return index.value(keyOf(varname), -1);
}

double CVariables::Value(const QString& varname, QString& errorText) const
{
    const int slot = slotOf(varname);
    if (slot < 0) {
        // Written only on a miss; a hit leaves earlier text standing.
        errorText = engineText(3943, {shownFormulaText(varname)});
        return 0.0;
    }
    return entries[size_t(slot)].value;
}
