#pragma once
// The OpenGL 4.5 core device. Needs a current context (engine/gpu/context.h) for its whole life.
#include <memory>
#include <string>

#include "engine/gpu/context.h"
#include "engine/render/device.h"

namespace engine::gpu {

// Takes the context. The device's default target is an offscreen frame; present() shows it in the context's
// window, if it has one.
// Null with `error` set when the context is not OpenGL 4.5 core.
std::unique_ptr<render::Device> createGlDevice(std::unique_ptr<Context> context, std::string& error);

// Headless context and device in one step: what --render and the render tests use.
std::unique_ptr<render::Device> createHeadlessDevice(std::string& error);

}  // namespace engine::gpu
