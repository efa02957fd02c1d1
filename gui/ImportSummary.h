#pragma once

#include <cstddef>
#include <string>

namespace folianto {

struct ImportedBooks;

// "Imported N books from NAME (LAYOUT): N already present, N values with line breaks joined
// into one line.", for an import of which added books went in, in the user's language; a
// count of zero is left out, and with both "Imported N books from NAME (LAYOUT).". The counts
// of titles left out name the first few of them ("2 already present (“Dune” and “Emma”)",
// "46 titles repeated in the file, among them “Dune”, “Emma” and “Zazie”"): the file's
// repeated titles, and the books still in file.books, which Database::addAll left there as
// the catalogue held their titles. The summary that `folianto --import` prints and that the
// window shows after a drop.
std::string importSummary(const ImportedBooks& file, const std::string& name, std::size_t added);

// A book's title in quotes, in the user's language ("“Dune”", „Dune“ in German).
std::string quotedTitle(const std::string& title);

}  // namespace folianto
