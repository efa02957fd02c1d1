#pragma once

namespace folianto {

namespace bench {

// Registers every catalogue benchmark, size by size from the smallest, so that the peak
// memory a benchmark reports is that of its own size or a smaller one.
void registerCatalogueBenchmarks();

} // namespace bench

}  // namespace folianto
