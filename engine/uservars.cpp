/*
 * Stores user variables in a vector in insertion order, with a hash from the normalised name to
 * the position in that vector. Lookups by name go through the hash and lookups by number go
 * straight to the vector, so both must change together. Erasing an entry shifts the later ones,
 * which is why the hash is then rebuilt.
 */
#include "engine/uservars.h"

#include "engine/enginetext.h"


#include <stdexcept>

namespace {

QString keyOf(const QString& name)
{
    // " Rate " and "RATE" both become "rate" and so name the same variable.
    return name.trimmed().toCaseFolded();
}

// Readers see the text without carriage-return + line-feed pairs.
QString withoutLineBreaks(const QString& text)
{
    // Works on a copy: the stored text keeps its line breaks, and a lone carriage return or line
    // feed stays.
    QString out = text;
    out.remove(QStringLiteral("\r\n"));
    return out;
}

} // namespace

void cUserVars::Add(const QString& varname, const QString& value, int vType,
                    const QString& varDescription, bool overflowed)
{
    const QString key = keyOf(varname);
    // With a, b, c stored, adding a again leaves b and c at positions 0 and 1 and puts a at 2, so
    // the 1-based numbers of b and c drop by one.
    if (const auto it = index.constFind(key); it != index.constEnd()) {
        entries.erase(entries.begin() + it.value());
        index.clear();
        for (int i = 0; i < int(entries.size()); ++i)
            index.insert(keyOf(entries[size_t(i)].varname), i);
    }
    entries.push_back(UserVariable{value, vType, varname, varDescription, overflowed});
    index.insert(key, int(entries.size()) - 1);
    ++changes;
}

void cUserVars::Remove(const QString& varname)
{
    const auto it = index.constFind(keyOf(varname));
    if (it == index.constEnd())
        throw std::invalid_argument("no user variable of that name");
    // The position is taken from the iterator before clear makes it invalid.
    entries.erase(entries.begin() + it.value());
    index.clear();
    for (int i = 0; i < int(entries.size()); ++i)
        index.insert(keyOf(entries[size_t(i)].varname), i);
    ++changes;
}

void cUserVars::Clear()
{
    entries.clear();
    index.clear();
    // The counter goes on rather than back to 0, so a revision seen before does not come up again.
    ++changes;
}

const UserVariable* cUserVars::find(const QString& varname) const
{
    const auto it = index.constFind(keyOf(varname));
    return it == index.constEnd() ? nullptr : &entries[size_t(it.value())];
}

const UserVariable* cUserVars::at(int id) const
{
    // Number 1 is entries[0]; 0, negative and too large numbers give nullptr, which the callers
    // turn into an empty text.
    if (id < 1 || id > int(entries.size()))
        return nullptr;
    return &entries[size_t(id - 1)];
}

bool cUserVars::Existence(const QString& varname) const
{
    return find(varname) != nullptr;
}

QString cUserVars::valFromID(int id) const
{
    const UserVariable* v = at(id);
    return v ? withoutLineBreaks(v->value) : QString();
}

QString cUserVars::varnFromID(int id) const
{
    const UserVariable* v = at(id);
    return v ? withoutLineBreaks(v->varname) : QString();
}

QString cUserVars::varDescFromID(int id) const
{
    const UserVariable* v = at(id);
    return v ? withoutLineBreaks(v->varDescription) : QString();
}

QString cUserVars::Value(const QString& varname, int& vType, QString& errorText) const
{
    const UserVariable* v = find(varname);
    if (!v) {
        // errorText is written only here; a successful call does not clear an older message.
        errorText = engineText(3943, {shownFormulaText(varname)});
        return QString();
    }
    vType = v->vType;
    return withoutLineBreaks(v->value);
}

bool cUserVars::Overflowed(const QString& varname) const
{
    const UserVariable* v = find(varname);
    return v && v->overflowed;
}

int cUserVars::Count() const
{
    return int(entries.size());
}
