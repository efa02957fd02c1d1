/*
 * Builds a database error from a kind, whose English text goes to the base class as what(). The
 * two factories then add the field or the link that belongs to their kind.
 */
#include "core/CatalogueFailure.h"

#include "core/Messages.h"

namespace folianto {

CatalogueFailure::CatalogueFailure(Kind kind) : Database::Error(textOf(kind)), sort(kind) {}

CatalogueFailure CatalogueFailure::lineBreak(std::size_t field) {
    CatalogueFailure failure(Kind::lineBreak);
    failure.valueField = field;
    return failure;
}

CatalogueFailure CatalogueFailure::plantedLink(const std::string& link) {
    CatalogueFailure failure(Kind::plantedLink);
    failure.path = link;
    return failure;
}

CatalogueFailure::Kind CatalogueFailure::kind() const {
    return sort;
}

std::optional<std::size_t> CatalogueFailure::field() const {
    return valueField;
}

const std::string& CatalogueFailure::link() const {
    return path;
}

const char* CatalogueFailure::textOf(Kind kind) {
    switch (kind) {
    case Kind::cannotOpen:
        return messages::noDatabase;
    case Kind::lineBreak:
        return messages::lineBreak;
    // Both kinds leave the switch for the failed save's text below, so only kind() and link() tell
    // them apart.
    case Kind::cannotSave:
    case Kind::plantedLink:
        break;
    }
    return messages::saveFailed;
}

} // namespace folianto
