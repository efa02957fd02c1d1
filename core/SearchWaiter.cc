/*
 * Gives the interface's virtual destructor its one definition, out of line.
 */
#include "core/SearchWaiter.h"

SearchWaiter::~SearchWaiter() = default;
