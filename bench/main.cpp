// One main for every benchmark in bench/; each file only registers its benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
