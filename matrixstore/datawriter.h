#pragma once

// What the reader and the writer of data files share; the public side is dataexchange.h.

#include <QString>

#include <optional>

namespace dataexchange_detail {

// A separator or decimal sign as typed: a word of the table, a lone blank as "space", one
// character as itself (blanks around it aside) or a text of several characters that is no word.
// nullopt with errorText for an unknown word.
std::optional<QString> argumentCharacter(const QString& typed, const char* byDefault,
                                         QString& errorText);

} // namespace dataexchange_detail
