/*
 * Registers each kind as a recipe that turns a mesh name and its parameter text into a mesh. The
 * text is laid over a copy of the kind's defaults, and the same build function then runs with a
 * fresh Builder for the full mesh and again for each coarser level. Bad text ends the recipe with
 * a null mesh and a message in `error`.
 */
#include "content/mesh_kinds.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/render/mesh_generators.h"

namespace content {

namespace {

// Reads "key=value,key=value" (a bare number is the seed) over the kind's defaults.
bool parseParams(const std::string& kind, const std::string& text, std::map<std::string, float>& values,
                 std::string& error) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        const std::size_t eq = item.find('=');
        const std::string key = eq == std::string::npos ? "seed" : item.substr(0, eq);
        const std::string number = eq == std::string::npos ? item : item.substr(eq + 1);
        // The defaults double as the list of allowed keys, so a bare number is refused by a kind
        // without a seed.
        if (!values.contains(key)) {
            std::string known;
            for (const auto& [name, value] : values) known += (known.empty() ? "" : ", ") + name;
            error =
                kind + " has no parameter '" + key + "' (it takes " + (known.empty() ? "none" : known) + ")";
            return false;
        }
        float value = 0.0f;
        const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
        // from_chars stops at the first character it can't use, so "1.5m" is caught by the pointer
        // check and "inf" by isfinite.
        if (result.ec != std::errc() || result.ptr != number.data() + number.size() ||
            !std::isfinite(value)) {
            error = kind + " parameter '" + key + "' is not a number: '" + number + "'";
            return false;
        }
        values[key] = value;
        // After the last item this lands past the end and stops the loop.
        start = end + 1;
    }
    return true;
}

}  // namespace

int Params::count(const std::string& key) const {
    // The cast drops the fraction: 7.9 gives 7, and -3 gives 0.
    return std::clamp(static_cast<int>((*this)[key]), 0, 100000);
}

void registerMeshKinds(const std::vector<MeshKind>& kinds) {
    // `kind` is captured by value, so a recipe doesn't depend on the caller's vector staying
    // alive.
    for (const MeshKind& kind : kinds)
        engine::MeshGenerators::add(
            kind.name, [kind](const std::string& name, const std::string& parameters, std::string& error) {
                std::map<std::string, float> values = kind.defaults;
                if (!parameters.empty() && !parseParams(kind.name, parameters, values, error))
                    return std::unique_ptr<Mesh>();
                const Params params(std::move(values));
                Builder builder(kind.subMeshes);
                kind.build(builder, params);
                std::unique_ptr<Mesh> mesh = builder.build(name);
                // Thresholds per unit become thresholds per metre: 40 pixels per unit of 0.5 m is
                // 80.
                const float unit = kind.thresholdUnitMetres ? kind.thresholdUnitMetres(params) : 1.0f;
                for (std::size_t i = 0; i < kind.coarserBelowPixelsPerMetre.size(); ++i) {
                    Builder coarser(kind.subMeshes, static_cast<int>(i) + 1);
                    kind.build(coarser, params);
                    mesh->addLevelOfDetail(coarser.build(name + " (level " + std::to_string(i + 1) + ")"),
                                           kind.coarserBelowPixelsPerMetre[i] / unit);
                }
                return mesh;
            });
}

}  // namespace content
