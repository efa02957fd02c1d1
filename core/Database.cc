/*
 * Defines the catalogue interface's error constructor and its virtual destructor.
 */
#include "core/Database.h"

Database::Error::Error(const std::string& message) noexcept : std::runtime_error(message) {}

Database::~Database() = default;
