#pragma once

namespace folianto {

namespace bench {

// Registers the import and export benchmarks beside their references, all in one run with
// `folianto_bench --benchmark_filter='^transfer'`:
//   transfer_load_books_txt/1000000    the load of the generated catalogue's books.txt
//   transfer_import_own_csv/1000000    the import of that catalogue's own export into an
//                                      empty folder (the file read, books.txt saved)
//   transfer_load_same_bytes/100000    the load of a books.txt as large as the Goodreads file
//   transfer_import_goodreads/100000   the import of a Goodreads export of 100,000 rows
//   transfer_save/1000000              the save of the loaded catalogue
//   transfer_export/1000000            the export of the loaded catalogue, crash-safe
// Each runs in a child process of its own, so that its peak_rss (the child's, through wait4)
// is that operation's alone.
void registerTransferBenchmarks();

} // namespace bench

}  // namespace folianto
