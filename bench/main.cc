// The catalogue benchmarks. Beside Google Benchmark's own flags:
//   --catalogue_dir=DIR          keep the generated catalogues in DIR and reuse them
//   --print_one_field_pattern    print the pattern of search_one_field and stop
#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bench/CatalogueBenchmarks.h"
#include "bench/Catalogues.h"
#include "bench/GeneratedCatalogue.h"
#include "bench/HtmlBenchmarks.h"
#include "bench/TransferBenchmarks.h"

using namespace folianto;

// Takes its own two flags out of the command line and leaves the rest to Google Benchmark. A
// std::exception on the way ends the run with 1, after the same cleanUp as a full run.
int main(int argc, char** argv) {
    const std::string directoryFlag = "--catalogue_dir=";
    std::vector<char*> arguments;
    try {
        // Starts at 0 so that the program's name stays first in arguments, where Initialize
        // expects it.
        for (int i = 0; i < argc; ++i) {
            std::string argument = argv[i];
            if (argument == "--print_one_field_pattern") {
                std::printf("%s\n", bench::oneFieldPattern().c_str());
                return 0;
            }
            // rfind from position 0 can match only at the start: "--catalogue_dir=/tmp/c" passes
            // on "/tmp/c".
            if (argument.rfind(directoryFlag, 0) == 0)
                bench::Catalogues::instance().keepIn(argument.substr(directoryFlag.size()));
            else
                arguments.push_back(argv[i]);
        }
        // Counted before the closing null goes in, which, as in argv, is not an argument.
        int count = static_cast<int>(arguments.size());
        arguments.push_back(nullptr);
        // Initialize removes the flags it knows and lowers count, so whatever is left after the
        // program's name is unrecognized.
        benchmark::Initialize(&count, arguments.data());
        if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
            return 1;
        bench::registerCatalogueBenchmarks();
        bench::registerTransferBenchmarks();
        bench::registerHtmlBenchmarks();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        bench::Catalogues::instance().cleanUp();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "folianto_bench: %s\n", error.what());
        bench::Catalogues::instance().cleanUp();
        return 1;
    }
    return 0;
}
