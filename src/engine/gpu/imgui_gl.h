#pragma once
// Dear ImGui's OpenGL 3 backend for the UI: draws ImGui's draw lists into whatever target is bound, with
// the context current. The backend saves and restores the GL state it touches, so the device's own state
// stays as the device left it. One per ImGui context, made and dropped with that context current.
struct ImDrawData;

namespace engine::gpu {

class ImGuiGl {
public:
    // False (logged) when the backend cannot load its entry points or build its program.
    bool init();
    void shutdown();
    // Uploads the context's font atlas again after it was rebuilt.
    void refreshFontTexture();
    void newFrame();
    void render(ImDrawData* drawData);
    bool ready() const { return m_ready; }

private:
    bool m_ready = false;
};

}  // namespace engine::gpu
