/*
 * Wraps the ImGui OpenGL 3 backend behind one flag, m_ready. Only a successful init sets it and
 * shutdown clears it, so the frame calls, the font refresh and a second shutdown do nothing while
 * the backend is not running.
 */
#include "engine/gpu/imgui_gl.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include "engine/core/log.h"

namespace engine::gpu {

bool ImGuiGl::init() {
    // GLSL 4.10 core is what the backend knows closest to the 4.5 core context.
    m_ready = ImGui_ImplOpenGL3_Init("#version 410 core") && ImGui_ImplOpenGL3_CreateDeviceObjects();
    if (!m_ready) Log::error("UI: Dear ImGui's OpenGL backend did not start; the UI is not drawn");
    return m_ready;
}

void ImGuiGl::shutdown() {
    if (m_ready) ImGui_ImplOpenGL3_Shutdown();
    m_ready = false;
}

void ImGuiGl::refreshFontTexture() {
    if (!m_ready) return;
    // The old texture goes first, since creating the new one overwrites the backend's handle to
    // it.
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
}

void ImGuiGl::newFrame() {
    if (m_ready) ImGui_ImplOpenGL3_NewFrame();
}

void ImGuiGl::render(ImDrawData* drawData) {
    if (m_ready) ImGui_ImplOpenGL3_RenderDrawData(drawData);
}

}  // namespace engine::gpu
