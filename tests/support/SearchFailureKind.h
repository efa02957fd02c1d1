#pragma once

#include <functional>
#include <optional>
#include <ostream>

#include "core/SearchFailure.h"

namespace folianto {

// The kind of the SearchFailure that request throws; none when it throws nothing. Any other
// exception goes through to the test.
std::optional<SearchFailure::Kind> searchFailureOf(const std::function<void()>& request);

// A kind by its name, in a failed expectation.
void PrintTo(SearchFailure::Kind kind, std::ostream* out);

}  // namespace folianto
