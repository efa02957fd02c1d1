/*
 * Holds ready-made catalogue texts, each book as title, author, genre and misc lines, where an
 * empty line keeps an empty field's place.
 */
#include "tests/support/Catalogues.h"

namespace folianto {

const char* const beowulfDuneEmma = "Beowulf\n\n\nanonymous\n"
                                    "Dune\nFrank Herbert\nScience fiction\n\n"
                                    "Emma\nJane Austen\nNovel\n1815\n";

// A std::string is built at run time, so static initialisers in other source files cannot count on
// it being ready.
const std::string duneEmma = "Dune\nFrank Herbert\nSF\n\nEmma\nJane Austen\nNovel\nfirst\n";

}  // namespace folianto
