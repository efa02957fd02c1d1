/*
 * Defines the interface's virtual destructor and an error whose what() returns the message given.
 */
#include "core/Database.h"

namespace folianto {

Database::Error::Error(const std::string& message) noexcept : std::runtime_error(message) {}

Database::~Database() = default;

}  // namespace folianto
