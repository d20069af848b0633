// ltcfit: regenerates the area light's lookup tables.
//
//   ltcfit [--threads N] [OUTPUT]      (OUTPUT defaults to assets/area_light_lut.bin)
//
// The bytes written do not depend on N.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ltc_fit.h"

namespace {

// Redrawn only when the percentage moves, so that a log of stderr stays short.
void drawProgress(int done, int total, double seconds) {
    // Starts at -1 so that the first call draws even at 0 percent. The static needs no lock
    // because fitTables reports progress from the calling thread alone.
    static int s_LastPercent = -1;
    // Integer division rounds down: of 8192 cells, 81 give 0 and 82 give 1, and 100 appears only
    // once done equals total.
    const int percent = 100 * done / total;
    if (percent == s_LastPercent) return;
    s_LastPercent = percent;
    constexpr int kWidth = 40;
    const int filled = done * kWidth / total;
    std::string bar(filled, '#');
    bar.resize(kWidth, '-');
    // The carriage return redraws the bar over itself; no newline is written here, so main ends
    // the line after the fit.
    std::fprintf(stderr, "\r[%s] %3d%%  %d/%d cells  %.0f s", bar.c_str(), percent, done, total, seconds);
    std::fflush(stderr);
}

// Needs a non-empty vector, since it reads errors[worst] and divides by the size. On a tie the
// lowest index is kept.
void reportErrors(const char* name, const std::vector<double>& errors) {
    int worst = 0;
    double sum = 0;
    for (int i = 0; i < int(errors.size()); ++i) {
        sum += errors[i];
        if (errors[i] > errors[worst]) worst = i;
    }
    // Undoes the cell index 64 v + u: index 130 prints as (2, 2), roughness index first, then view
    // angle.
    std::printf(
        "%-15s fit error (L1 distance of the normalised lobes, 0 to 2): max %.4f at (%d, %d), mean %.4f\n",
        name, errors[worst], worst % ltcfit::kResolution, worst / ltcfit::kResolution,
        sum / double(errors.size()));
}

}  // namespace

int main(int argc, char** argv) {
    // hardware_concurrency may return 0 when the count is unknown.
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::string output = "assets/area_light_lut.bin";
    for (int i = 1; i < argc; ++i) {
        // A trailing --threads without a value fails this test and falls through to the usage
        // message.
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, which the clamp turns into one thread.
            threads = unsigned(std::max(1, std::atoi(argv[++i])));
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: ltcfit [--threads N] [OUTPUT]\n");
            return 2;
        } else {
            output = argv[i];
        }
    }

    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const ltcfit::Tables tables =
        ltcfit::fitTables(threads, [&](int done, int total) { drawProgress(done, total, elapsed()); });
    std::fprintf(stderr, "\n");

    const std::vector<std::uint8_t> bytes = ltcfit::serialize(tables);
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    // Checked after close, so that a failed open, a short write and a failed final flush all end
    // up here.
    if (!file) {
        std::fprintf(stderr, "ltcfit: cannot write %s\n", output.c_str());
        return 1;
    }

    reportErrors("Disney diffuse", tables.disneyError);
    reportErrors("GGX", tables.ggxError);
    std::printf("wrote %zu bytes to %s in %.1f s on %u threads\n", bytes.size(), output.c_str(), elapsed(),
                threads);
    return 0;
}
