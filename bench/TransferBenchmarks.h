#pragma once

namespace bench {

// Registers the import and export benchmarks beside their references: the load and the save
// of the same catalogue.
void registerTransferBenchmarks();

} // namespace bench
