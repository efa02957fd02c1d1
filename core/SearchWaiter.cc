#include "core/SearchWaiter.h"

#include "core/PollingWaiter.h"

namespace {

SearchWaiter* installed = nullptr;

} // namespace

SearchWaiter::~SearchWaiter() = default;

SearchWaiter& SearchWaiter::current() {
    static PollingWaiter polling;
    return installed ? *installed : polling;
}

void SearchWaiter::install(SearchWaiter* waiter) {
    installed = waiter;
}
