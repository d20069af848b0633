// The long run of the scene-file fuzzing (`make fuzz`, under the address sanitizer): seeded variants of the
// four shipped scenes, each refused in one line naming its file or played for a few frames.
//
//   scene_fuzz [--variants N] [--first-seed S]     N variants of each scene, seeds S .. S+N-1
//
// Prints each faulty seed and exits 1 if there was one; a seed's variant is the same on every run, so a
// fault found here is reproduced by its scene and seed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "register_all.h"
#include "support/scene_fuzz.h"

int main(int argc, char** argv) {
    long variants = 5000;
    unsigned long firstSeed = 1000;  // past the seeds the suite runs
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--variants") {
            variants = std::strtol(argv[i + 1], nullptr, 10);
        } else if (option == "--first-seed") {
            firstSeed = std::strtoul(argv[i + 1], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: scene_fuzz [--variants N] [--first-seed S]\n");
            return 2;
        }
    }
    registerAll();
    engine::Log::setEcho(false);
    const scenefuzz::FuzzRoot root(std::filesystem::temp_directory_path().string() + "/yingling-fuzz-long");
    long faults = 0, loaded = 0;
    for (const char* name : scenefuzz::kScenes) {
        const std::string original = scenefuzz::FuzzRoot::scene(name);
        for (long i = 0; i < variants; ++i) {
            const auto seed = static_cast<std::uint32_t>(firstSeed + static_cast<unsigned long>(i));
            const auto verdict = root.check(scenefuzz::Mutator(seed).mutate(original));
            loaded += verdict.loaded;
            if (!verdict.fault.empty()) {
                ++faults;
                std::printf("%s seed %u: %s\n", name, seed, verdict.fault.c_str());
            }
            // The log is only read for the refusal lines of this variant.
            if (i % 256 == 0) engine::Log::clear();
        }
        std::printf("%s: %ld variants\n", name, variants);
        std::fflush(stdout);
    }
    std::printf("%ld variants, %ld loaded and played, %ld faults\n", variants * 4, loaded, faults);
    return faults ? 1 : 0;
}
