#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

namespace folianto {

// Why a file cannot be imported or exported, as data: what is wrong, the file, the line
// (0 for the file as a whole) and the values its message needs. The window and the command
// word it in the user's language by its kind (gui/MessageText); what() holds the English,
// "NAME:LINE: reason" or "NAME: reason" for line 0, from the texts of core/TransferMessages.h.
class TransferFailure : public std::runtime_error {
public:
    enum class Kind {
        cannotRead,        // with the system's error number
        notRegular,        // a folder, a pipe or a device
        notText,           // a UTF-16 byte order mark, or a NUL byte outside quoted values
        unterminatedQuote, // a quoted value that never closes
        noHeader,          // no row at all
        noTitleColumn,     // a header row without a title column
        valueCount,        // a row of a site's export that does not split into the header's
                           // columns: how many values it holds, how many the header names
        overCatalogue,     // an export over the catalogue itself
        cannotWrite,
        plantedLink,       // another user's link in a folder that others write to
    };

    TransferFailure(Kind kind, const std::string& file, std::size_t line, int systemError = 0);
    static TransferFailure valueCount(const std::string& file, std::size_t line,
                                      std::size_t found, std::size_t named);

    Kind kind() const;
    const std::string& file() const;
    std::size_t line() const;
    // The errno of a file that cannot be read; 0 for any other kind.
    int systemError() const;
    // The values a row holds and the columns its header names; zeros for any other kind.
    std::pair<std::size_t, std::size_t> valueCounts() const;

    // The English reason of a kind, as its message has it after "NAME:LINE: " (a message id
    // of core/TransferMessages.h; for the value count, its plural form).
    static const char* reasonOf(Kind kind);

private:
    TransferFailure(Kind kind, const std::string& file, std::size_t line, int systemError,
                    std::pair<std::size_t, std::size_t> counts);

    Kind sort;
    std::string fileName;
    std::size_t where;
    int error;
    std::pair<std::size_t, std::size_t> counts;
};

}  // namespace folianto
