/*
 * Registers the mesh kinds list by list, vegetation, terrain, props and then figures, and the
 * music after them.
 */
#include "content/content.h"

#include "content/figures.h"
#include "content/music.h"
#include "content/props.h"
#include "content/terrain.h"
#include "content/vegetation.h"

namespace content {

void registerAll() {
    for (const auto& kinds : {vegetationKinds(), terrainKinds(), propKinds(), figureKinds()})
        registerMeshKinds(kinds);
    registerMusic();
}

}  // namespace content
