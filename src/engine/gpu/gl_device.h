#pragma once
// The OpenGL device, on a 4.5 core or an ES 3.1 context. Needs a current context (engine/gpu/context.h)
// for its whole life; it reports its shader profile (GLSL 4.50 or ES 3.10) and limits in info().
#include <memory>
#include <string>

#include "engine/gpu/context.h"
#include "engine/render/device.h"

namespace engine::gpu {

// Takes the context. The device's default target is the context's window, which present() swaps, or an
// offscreen frame without one.
// Null with `error` set when the context offers less than OpenGL 4.5 core or ES 3.1.
std::unique_ptr<render::Device> createGlDevice(std::unique_ptr<Context> context, std::string& error);

// Headless context and device in one step: what --render and the render tests use.
std::unique_ptr<render::Device> createHeadlessDevice(GlApi api, std::string& error);

}  // namespace engine::gpu
