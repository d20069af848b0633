// Every shader file of shaders/ must compile as desktop GLSL 4.50 and as GLSL ES 3.10 (the phone target), in
// its default variant and with each of its keywords on, as glslangValidator (glslang-tools) judges it.
#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/render/shader.h"
#include "engine/render/shader_source.h"

namespace yingling_test {
namespace {

using namespace engine::render;

// Turns every shader file into separate stage sources for both profiles, writes them to a
// temporary directory and has a single validator process judge them. unitsOf expands a loaded file
// into units, using variantsOf for the keyword choices. The test then reads the validator's
// report, keeps the first error of each written file and translates it with the unit's source
// list. Units and their owning shader paths sit in two vectors that share an index, so both must
// grow together.
struct Unit {
    std::string label;
    std::string text;
    // The validator chooses the shader stage from this file extension.
    std::string extension;
    std::vector<std::string> sources;
};

// Gives the default variant first, then each distinct keyword alone: {"_", "A"} and {"A", "B"}
// yield {}, {A}, {B}. Combinations are not built, so the count grows with the number of keywords,
// not their product. "_" means no keyword, which the empty variant already covers.
std::vector<std::vector<std::string>> variantsOf(const std::vector<std::vector<std::string>>& sets) {
    std::vector<std::vector<std::string>> out{{}};
    std::set<std::string> keywords;
    for (const auto& set : sets)
        for (const auto& k : set)
            if (k != "_") keywords.insert(k);
    for (const auto& k : keywords) out.push_back({k});
    return out;
}

std::vector<Unit> unitsOf(const ShaderFile& file, GlslProfile profile) {
    std::vector<Unit> units;
    const char* profileName = profile == GlslProfile::Desktop450 ? "450" : "es310";
    // An assembly error is recorded without stopping, so the remaining units are still built and
    // checked.
    auto add = [&](const std::string& label, const AssembledStage& stage, const char* ext) {
        units.push_back({label + " [" + profileName + "]", stage.text, ext, stage.sources});
        EXPECT_TRUE(stage.error.empty()) << stage.error;
    };
    if (file.compute) {
        // Compute kernels belong to no pass, so the pass argument is null and the keyword sets
        // come from the file itself; the graphics branch below takes them from each pass.
        for (const auto& kernel : file.kernels)
            for (const auto& variant : variantsOf(file.keywordSets)) {
                const std::string label =
                    file.path + " kernel " + kernel + (variant.empty() ? "" : " " + variant[0]);
                add(label, assembleStage(file, nullptr, ShaderStage::Compute, variant, kernel, profile),
                    "comp");
            }
        return units;
    }
    for (std::size_t s = 0; s < file.subshaders.size(); ++s)
        for (std::size_t p = 0; p < file.subshaders[s].passes.size(); ++p) {
            const ShaderPassSource& pass = file.subshaders[s].passes[p];
            for (const auto& variant : variantsOf(pass.keywordSets)) {
                const std::string label = file.path + " subshader " + std::to_string(s) + " pass " +
                                          std::to_string(p) + (variant.empty() ? "" : " " + variant[0]);
                add(label + " vertex", assembleStage(file, &pass, ShaderStage::Vertex, variant, {}, profile),
                    "vert");
                add(label + " fragment",
                    assembleStage(file, &pass, ShaderStage::Fragment, variant, {}, profile), "frag");
            }
        }
    return units;
}

// Returns standard output and standard error together, in one string. The status is -1 if the pipe
// cannot be opened, otherwise what pclose reports, where 0 means the command succeeded. A line
// longer than the buffer arrives in pieces that simply join up again.
std::string run(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        status = -1;
        return "cannot run " + command;
    }
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
    status = pclose(pipe);
    return output;
}

TEST(ShaderValidation, EveryShaderCompilesForDesktopAndPhoneProfiles) {
    int status = 0;
    // The shell exits with a non-zero status when it cannot find the command, so this probe
    // separates a missing tool from failing shaders.
    run("glslangValidator --version", status);
    ASSERT_EQ(status, 0) << "glslangValidator is missing: install glslang-tools (scripts/install-deps.sh)";

    const std::vector<std::string> paths = shaderFilePaths();
    ASSERT_FALSE(paths.empty());
    // The process id keeps test processes running at the same time out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("yingling_glsl_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // One validator run for all units (it compiles each file on its own); its report names each file
    // before that file's errors.
    std::vector<std::pair<std::string, Unit>> units;
    std::vector<std::string> owners;
    std::string command = "glslangValidator";
    for (const std::string& path : paths) {
        std::string error;
        const auto file = loadShaderFile(path, error);
        ASSERT_TRUE(file) << error;
        for (GlslProfile profile : {GlslProfile::Desktop450, GlslProfile::Es310})
            for (Unit& unit : unitsOf(*file, profile)) {
                // The number is taken before the unit is added, so names run unit0, unit1 and so
                // on without clashes.
                const std::string source =
                    (dir / ("unit" + std::to_string(units.size()) + "." + unit.extension)).string();
                // The temporary stream closes at the end of this statement, so the text is written
                // out before the validator starts.
                std::ofstream(source) << unit.text;
                command += " " + source;
                // The move comes last because the extension and text are read from the unit above.
                units.emplace_back(source, std::move(unit));
                owners.push_back(path);
            }
    }
    const std::string output = run(command, status);
    std::map<std::string, std::string> firstError;
    std::string current;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(dir.string(), 0) == 0) {
            // The whole line becomes the key, so it must equal the path passed on the command line
            // for the lookup below to find it.
            current = line;
        } else if (line.rfind("ERROR: ", 0) == 0 && !current.empty() && !firstError.contains(current) &&
                   line.find("compilation terminated") == std::string::npos) {
            // Only the first error of a file is kept, and the "compilation terminated" notice is
            // passed over because it says nothing about the cause.
            firstError[current] = line;
        }
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto& [source, unit] = units[i];
        auto found = firstError.find(source);
        // The message is evaluated only when the expectation fails, so the end iterator is never
        // dereferenced.
        EXPECT_TRUE(found == firstError.end())
            << unit.label << ": " << locateMessage(found->second, unit.sources, owners[i]);
    }
    // Catches a validator failure that produced no recognised error line, and prints the full
    // report for it.
    EXPECT_EQ(status == 0, firstError.empty()) << output;
    EXPECT_FALSE(units.empty());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace yingling_test
