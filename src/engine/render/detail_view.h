#pragma once
// DetailView: how large things look from where a camera draws them, which picks a mesh's level of detail
// (mesh.h). Screen size, not distance alone: a wider view or a smaller image takes the coarser levels
// nearer.
#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {
class Camera;
}

namespace engine::render {

struct DetailView {
    Vector3 eye{0.0f};
    // Pixels of the image a metre spans a metre in front of the eye; an orthographic view, at any distance.
    float pixelsPerMetre = 0.0f;
    bool orthographic = false;

    // Seen from `eye` with `camera`'s lens, into an image `imageHeight` pixels high.
    static DetailView of(const Camera& camera, const Vector3& eye, int imageHeight);
    // At the point of `box` nearest the eye: a metre there spans this many pixels (without end inside it).
    float pixelsPerMetreAt(const Bounds& box) const;
};

}  // namespace engine::render
