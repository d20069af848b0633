#pragma once
// Render callbacks: mix these into a Component to hear the rendering of its object. The engine calls them
// guarded, like every other callback (a missing reference skips the rest of that callback).
#include "engine/core/component.h"

namespace engine {

class RenderTexture;

class RenderCallbacks {
public:
    virtual ~RenderCallbacks() = default;
    // On an object with a renderer: that renderer passed culling for Camera::current() and is about to be
    // drawn. Called once per renderer and camera render.
    virtual void onWillRenderObject() {}
    // On a camera's object: before its culling and rendering.
    virtual void onPreCull() {}
    virtual void onPreRender() {}
    // On a camera's object: after it has rendered everything.
    virtual void onPostRender() {}
};

// An image effect on a camera's object: reads `source` and writes all of `destination`. Opaque effects run
// right after the opaque geometry (before the sky and transparent geometry), the others at the end; each
// kind runs in the order of the components on the object, each reading the previous one's result.
class ImageEffect {
public:
    virtual ~ImageEffect() = default;
    virtual bool imageEffectOpaque() const { return false; }
    virtual void onRenderImage(RenderTexture& source, RenderTexture& destination) = 0;
};

}  // namespace engine
