/*
 * Defines the virtual destructor out of line, giving the class's vtable one home.
 */
#include "core/SearchWaiter.h"

namespace folianto {

SearchWaiter::~SearchWaiter() = default;

}  // namespace folianto
