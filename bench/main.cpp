// One main for every benchmark in bench/; each file only registers its benchmarks.
#include <benchmark/benchmark.h>

#include "register_all.h"

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
