/*
 * Keeps the refused link's path apart from what(), which holds only messages::saveFailed.
 */
#include "core/LinkRefusal.h"

#include "core/Messages.h"

namespace folianto {

LinkRefusal::LinkRefusal(const std::string& link) : Database::Error(messages::saveFailed), path(link) {}

const std::string& LinkRefusal::link() const {
    return path;
}

}  // namespace folianto
