#pragma once

#include <QHash>
#include <QString>

#include <vector>

// One user variable: the value as text, read in the notation of its number type.
struct UserVariable {
    QString value;
    int vType = 0; // 0 decimal or formula, 1 binary, 2 octal, 3 hexadecimal, 4 date, 5 Roman
    QString varname;
    QString varDescription;
    bool overflowed = false; // the value reached the overflow value or was computed from it
};

// The registry of user variables: keyed by the trimmed name (case ignored), and reachable by
// 1-based position in insertion order.
class cUserVars {
public:
    // Stores a new entry; an entry of the same key is replaced and moves to the last position.
    // overflowed marks a value that came from the overflow value.
    void Add(const QString& varname, const QString& value, int vType,
             const QString& varDescription, bool overflowed = false);
    // Removes the entry of that name; throws std::invalid_argument when there is none.
    void Remove(const QString& varname);
    void Clear();

    bool Existence(const QString& varname) const;
    QString valFromID(int id) const;
    QString varnFromID(int id) const;
    QString varDescFromID(int id) const;
    // The value text; writes the number type into vType. A missing name sets errorText to
    // text 3943 and returns an empty text, leaving vType alone.
    QString Value(const QString& varname, int& vType, QString& errorText) const;
    // Whether the entry of that name holds a value that came from the overflow value.
    bool Overflowed(const QString& varname) const;
    int Count() const;

    // Raised by every change; compiled formulas use it to drop what they cached.
    quint64 revision() const { return changes; }

private:
    const UserVariable* find(const QString& varname) const;
    const UserVariable* at(int id) const;

    std::vector<UserVariable> entries;
    QHash<QString, int> index; // key -> position in entries
    quint64 changes = 0;
};
