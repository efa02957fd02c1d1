#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/Database.h"

namespace folianto {

// Why the catalogue could not be read or saved, or a book not taken, as data: what went wrong
// and the values that say it. It is the Database::Error that the database throws, so that it
// is caught wherever one is; what() holds the English text of core/Messages.h, for standard
// output, the failure log and the tests. The window and the command word it in the user's
// language by its kind (gui/MessageText).
class CatalogueFailure : public Database::Error {
public:
    enum class Kind {
        // The catalogue file can be neither read nor created, or there is no database.
        cannotOpen,
        // A save failed; the file keeps its old content.
        cannotSave,
        // A book's value holds a line break, which the file cannot hold: the field.
        lineBreak,
        // A save refused because the catalogue's name is a link that another user planted in
        // a folder that others may write to (plantedNames::trusted): the link, not followed.
        // Its what() is the failed save's text, as it is told wherever a failed save is.
        plantedLink,
    };

    explicit CatalogueFailure(Kind kind);
    // A book whose value in field (in book order) holds a line break.
    static CatalogueFailure lineBreak(std::size_t field);
    static CatalogueFailure plantedLink(const std::string& link);

    Kind kind() const;
    // The field of a line break; none for any other kind.
    std::optional<std::size_t> field() const;
    // The link of a planted link; empty for any other kind.
    const std::string& link() const;

    // The English text of a kind, as what() has it (a message id of core/Messages.h).
    static const char* textOf(Kind kind);

private:
    Kind sort;
    std::optional<std::size_t> valueField;
    std::string path;
};

} // namespace folianto
