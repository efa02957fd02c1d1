/*
 * Reduces free text to a name of letters, digits and single underscores.
 */
#include "tests/support/CaseName.h"

#include <cctype>

namespace folianto {

std::string caseName(const std::string& words) {
    std::string name;
    bool apart = false;
    for (unsigned char c : words) {
        if (std::isalnum(c)) {
            // The underscore waits for the next letter or digit, so none leads or trails: "(a, b)"
            // gives "a_b".
            if (apart && !name.empty())
                name += '_';
            name += static_cast<char>(c);
            apart = false;
        } else {
            apart = true;
        }
    }
    return name;
}

}  // namespace folianto
