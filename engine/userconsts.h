#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The user constants: named numbers with a description, used in formulas like the
// built-in constants, kept in files/gVars.fil of the program folder.
//
// File (little-endian, no padding): int32 upper index (-1 or below = no records), then
// per constant: uint16 byte length + Windows-1252 name, uint16 byte length +
// Windows-1252 description, IEEE double value, one reserved byte.

struct UserConstant {
    QString name;         // as used in formulas
    QString description;  // shown by the help bar and the constants manager
    double value = 0.0;
    quint8 reserved = 0;  // unused; carried unchanged from load to save
};

class UserConstants {
public:
    int size() const { return int(consts_.size()); }
    bool isEmpty() const { return consts_.empty(); }
    // The upper index; -1 for an empty table.
    int userConstCount() const { return size() - 1; }

    const UserConstant& at(int index) const { return consts_.at(std::size_t(index)); }
    const std::vector<UserConstant>& all() const { return consts_; }

    // First constant of that name, case ignored; nullptr when there is none.
    const UserConstant* find(const QString& name) const;
    // Its index, or -1.
    int indexOf(const QString& name) const;

    void add(UserConstant constant);  // at the end
    void replace(int index, UserConstant constant);
    void removeAt(int index);         // later ones move down
    void clear() { consts_.clear(); }

    // What a load found.
    struct LoadResult {
        enum Kind { Read, Missing, Unreadable, Damaged };
        Kind kind = Read;
        QString reason;      // Unreadable: why, for the user
        QStringList refused; // names whose value is not a finite number (left out)
        // The file could be read (perhaps in part).
        explicit operator bool() const { return kind == Read || kind == Damaged; }
        // Something the user should hear of: all but a whole file and a missing one.
        bool isIncomplete() const { return kind == Unreadable || kind == Damaged || !refused.isEmpty(); }
    };

    // Reads the file into the table: only a regular file within a size bound. A missing or
    // unreadable file leaves the table as it was; a negative count leaves it untouched; a
    // file cut short keeps the records read completely (Damaged); a constant whose value is
    // not finite is refused.
    LoadResult load(const QString& path);
    // Writes the table from the first byte; bytes beyond the last record of a longer
    // old file stay (the next load ignores them). False when the file cannot be written.
    bool save(const QString& path) const;

    // files/gVars.fil of the program folder.
    static QString defaultPath();

private:
    std::vector<UserConstant> consts_;
};
