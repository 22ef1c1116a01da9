#pragma once

#include <QHash>
#include <QString>

#include <vector>

// One parser's table of variables: names (trimmed, case ignored) to Doubles.
class CVariables {
public:
    CVariables() = default;
    CVariables(const CVariables& other);
    CVariables(CVariables&& other) noexcept;
    CVariables& operator=(const CVariables& other);
    CVariables& operator=(CVariables&& other) noexcept;
    ~CVariables();

    // Stores the value under the trimmed name, replacing an entry of that name.
    void Add(const QString& varname, double value);
    // Removes the entry of the trimmed name; a missing name is no failure.
    void Remove(const QString& varname);
    void Clear();

    // The stored value; a missing name sets errorText to text 3943 naming it and gives 0.
    double Value(const QString& varname, QString& errorText) const;
    // Replaces the value stored under the name (adds it when missing).
    void setValue(const QString& varname, double value) { Add(varname, value); }
    bool contains(const QString& varname) const { return slotOf(varname) >= 0; }
    int count() const { return int(entries.size()); }

    // Fast access for loops that change one variable per evaluation. A slot stays valid until
    // the next change of revision().
    int slotOf(const QString& varname) const;
    double valueAt(int slot) const { return entries[size_t(slot)].value; }
    void setValueAt(int slot, double value) { entries[size_t(slot)].value = value; }
    // Where the value of a slot lives, until the binding epoch next changes.
    const double* valueAddress(int slot) const { return &entries[size_t(slot)].value; }
    // Raised when a name is added or removed (not when a value changes). Revisions come from
    // the binding epoch, which every such change raises, as do a table's end and assignment.
    quint64 revision() const { return changes; }

private:
    struct Entry {
        QString name;
        double value;
    };
    static quint64 nextRevision();

    std::vector<Entry> entries;
    QHash<QString, int> index;
    quint64 changes = nextRevision();
};
