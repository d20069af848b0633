#pragma once
// Shader files of shaders/: the text format, its parser and the assembly of GLSL per stage and profile.
//
// A `.shader` file (draw shaders) or `.compute` file (compute kernels) is a list of directive lines; `//`
// starts a comment. GLSL sits between `glsl` and `endglsl` and is written once for both profiles (desktop
// GLSL 4.50 and GLSL ES 3.10); a glsl block before the first pass is shared by every pass.
//
//   shader Hidden/Example            name by which materials and scenes find it
//   subshader                        optional; starts a new subshader (replacement shaders carry several)
//   tags RenderType=Opaque Queue=Geometry
//   pass Name                        a pass; its tags, states and keywords follow
//   tags LightMode=Deferred
//   cull back|front|off   ztest less|lequal|equal|gequal|greater|notequal|always|never   zwrite on|off
//   blend off | blend SRC DST [SRCALPHA DSTALPHA]   (zero one srccolor oneminussrccolor srcalpha
//                                    oneminussrcalpha dstcolor oneminusdstcolor dstalpha oneminusdstalpha)
//   colormask rgba|0
//   multi_compile _ KEYWORD_A KEYWORD_B    one of these per variant; `_` is "none of them"
//   texture_keyword KEYWORD _Texture   a variant with KEYWORD on while the draw's material, property block
//                                    or blit sets _Texture, and one without for its default
//   glsl ... endglsl                 compiled with VERTEX then FRAGMENT defined
//
//   default _Color 1 1 1 1           a property's value when the material does not set it (1 to 4 numbers,
//   default _MainTex white           or white/black for textures); declared properties never read globals
//
//   compute Name                     a `.compute` file instead has kernels; its glsl block is compiled
//   kernel KernelName                once per kernel with KERNEL_KernelName defined
//
// `#include "file.glsl"` inside GLSL is resolved against the including file's folder (and its include/ and
// ../include/), then the data root's shaders/include/ and shaders/.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/device.h"

namespace engine::render {

struct GlslBlock {
    std::string text;
    int firstLine = 0;  // line of the file where the block's first line sits
};

struct ShaderPassSource {
    std::string name;
    std::map<std::string, std::string> tags;
    RenderState state;
    std::vector<std::vector<std::string>> keywordSets;
    std::vector<std::pair<std::string, int>> textureKeywords;  // keyword, texture property id
    GlslBlock glsl;
};

struct SubShaderSource {
    std::map<std::string, std::string> tags;
    std::vector<ShaderPassSource> passes;
};

struct PropertyDefault {
    std::string name;
    std::vector<float> values;  // empty for a texture
    std::string texture;        // "white" or "black"
};

struct ShaderFile {
    std::string path;  // as given to the parser; error lines name it
    std::string name;
    std::vector<PropertyDefault> defaults;
    bool compute = false;
    std::vector<SubShaderSource> subshaders;            // draw shaders
    std::vector<std::string> kernels;                   // compute shaders
    std::vector<std::vector<std::string>> keywordSets;  // compute shaders
    GlslBlock shared;  // compute: the whole program; draw: shared by all passes
};

// Parses a file's text; on failure returns nothing and sets `error` to "path:line: message".
std::optional<ShaderFile> parseShaderFile(const std::string& path, const std::string& text,
                                          std::string& error);
std::optional<ShaderFile> loadShaderFile(const std::string& path, std::string& error);

enum class ShaderStage { Vertex, Fragment, Compute };

// One stage's complete GLSL. `sources` receives the file of each #line source number, so a driver message
// "N:L(..)" maps back to sources[N] line L.
struct AssembledStage {
    std::string text;
    std::vector<std::string> sources;
    std::string error;  // a missing include
};

AssembledStage assembleStage(const ShaderFile& file, const ShaderPassSource* pass, ShaderStage stage,
                             const std::vector<std::string>& keywords, const std::string& kernel,
                             GlslProfile profile);

// Turns a driver or validator message ("0:12(5): error: x" or "ERROR: 0:12: x") into "file:12: x".
std::string locateMessage(const std::string& message, const std::vector<std::string>& sources,
                          const std::string& fallbackFile);

// The keywords of `sets` enabled by `isOn`: per set the first enabled entry, or its first entry ("_" is
// none).
template <class IsOn>
std::vector<std::string> chooseVariant(const std::vector<std::vector<std::string>>& sets, IsOn&& isOn,
                                       std::uint64_t* key = nullptr) {
    std::vector<std::string> chosen;
    std::uint64_t k = 0;
    for (const auto& set : sets) {
        std::size_t pick = 0;
        for (std::size_t i = 0; i < set.size(); ++i)
            if (set[i] != "_" && isOn(set[i])) {
                pick = i;
                break;
            }
        k = k * 17 + pick;
        if (set[pick] != "_") chosen.push_back(set[pick]);
    }
    if (key) *key = k;
    return chosen;
}

}  // namespace engine::render
