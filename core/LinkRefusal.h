#pragma once

#include <string>

#include "core/Database.h"

namespace folianto {

// A save refused because the catalogue's name is a link that another user planted in a folder
// that others may write to (plantedNames::trusted): it is not followed. A Database::Error
// whose what() is the failed save's text, so that it is told wherever a failed save is; its
// value, the link's path, lets the window and the command name the file.
class LinkRefusal : public Database::Error {
public:
    explicit LinkRefusal(const std::string& link);

    // The link that was not followed.
    const std::string& link() const;

private:
    std::string path;
};

}  // namespace folianto
