#pragma once

#include <cstddef>
#include <string>

namespace folianto {

class ImportedBooks;

// "Imported N books from NAME (LAYOUT): N already present, N values with line breaks joined
// into one line.", for an import of which added books went in, in the user's language; a
// count of zero is left out, and with both "Imported N books from NAME (LAYOUT).". The
// summary that `folianto --import` prints and that the window shows after a drop.
std::string importSummary(const ImportedBooks& file, const std::string& name, std::size_t added);

}  // namespace folianto
