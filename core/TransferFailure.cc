/*
 * Builds the exception that carries a failed import or export both as data and as a finished
 * English message. The public constructor and valueCount() both end in the private constructor,
 * which composes what() once from place and reason and keeps the parts for the accessors.
 */
#include "core/TransferFailure.h"

#include <cstdio>
#include <cstring>

#include "core/TransferMessages.h"

namespace folianto {

namespace {

// "NAME:LINE: ", or "NAME: " for the file as a whole.
std::string placeOf(const std::string& name, std::size_t line) {
    return name + ":" + (line > 0 ? std::to_string(line) + ": " : " ");
}

// The English reason, filled in: the system's description of the error for its "%s", the
// counts for its "%lu"s, in the singular for one value.
std::string reasonFilled(TransferFailure::Kind kind, int systemError,
                         std::pair<std::size_t, std::size_t> counts) {
    // Handled apart, as its text takes two numbers: counts of {1, 4} give "1 value where the
    // header names 4", {3, 4} the plural form. The casts are needed because "%lu" expects unsigned
    // long, which size_t need not be.
    if (kind == TransferFailure::Kind::valueCount) {
        char text[256];
        std::snprintf(text, sizeof text,
                      counts.first == 1 ? transferMessages::oneValueCount
                                        : transferMessages::valueCount,
                      static_cast<unsigned long>(counts.first),
                      static_cast<unsigned long>(counts.second));
        return text;
    }
    // Of the remaining reasons only cannotRead holds a "%s"; the others pass through unchanged and
    // systemError plays no part in them.
    std::string text = TransferFailure::reasonOf(kind);
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, std::strerror(systemError));
    return text;
}

} // namespace

TransferFailure::TransferFailure(Kind kind, const std::string& file, std::size_t line,
                                 int systemError)
    : TransferFailure(kind, file, line, systemError, {0, 0}) {}

// The base class is initialised before the members, so the message has to be built from the
// parameters: sort, where and error hold nothing yet at that point.
TransferFailure::TransferFailure(Kind kind, const std::string& file, std::size_t line,
                                 int systemError, std::pair<std::size_t, std::size_t> counts)
    : std::runtime_error(placeOf(file, line) + reasonFilled(kind, systemError, counts)),
      sort(kind), fileName(file), where(line), error(systemError), counts(counts) {}

TransferFailure TransferFailure::valueCount(const std::string& file, std::size_t line,
                                            std::size_t found, std::size_t named) {
    return TransferFailure(Kind::valueCount, file, line, 0, {found, named});
}

TransferFailure::Kind TransferFailure::kind() const {
    return sort;
}

const std::string& TransferFailure::file() const {
    return fileName;
}

std::size_t TransferFailure::line() const {
    return where;
}

int TransferFailure::systemError() const {
    return error;
}

std::pair<std::size_t, std::size_t> TransferFailure::valueCounts() const {
    return counts;
}

const char* TransferFailure::reasonOf(Kind kind) {
    // Without a default label, a compiler that checks switches can point out a kind added to the
    // enum but given no text here.
    switch (kind) {
    case Kind::cannotRead:
        return transferMessages::cannotRead;
    case Kind::notRegular:
        return transferMessages::notRegular;
    case Kind::notText:
        return transferMessages::notText;
    case Kind::unterminatedQuote:
        return transferMessages::unterminatedQuote;
    case Kind::noHeader:
        return transferMessages::noHeader;
    case Kind::noTitleColumn:
        return transferMessages::noTitleColumn;
    case Kind::valueCount:
        return transferMessages::valueCount;
    case Kind::overCatalogue:
        return transferMessages::overCatalogue;
    case Kind::cannotWrite:
        return transferMessages::cannotWrite;
    case Kind::plantedLink:
        return transferMessages::plantedLink;
    }
    // Reached only by a value that is none of the enumerators.
    return transferMessages::cannotWrite;
}

}  // namespace folianto
