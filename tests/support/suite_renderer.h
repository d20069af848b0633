#pragma once
// One headless renderer on llvmpipe for a whole test suite: a context per test would cost more than the
// tests. Opened in SetUpTestSuite, closed in TearDownTestSuite; where none can be made it keeps the reason,
// so that each test skips saying why.
#include <memory>
#include <string>

#include "engine/app/backends.h"
#include "engine/render/renderer.h"

namespace testgpu {

class SuiteRenderer {
public:
    void open(int width, int height) {
        std::string error;
        m_renderer = engine::makeHeadlessRenderer(width, height, error);
        m_skipReason = error;  // already says "no headless OpenGL: ..."
    }
    void close() { m_renderer.reset(); }

    explicit operator bool() const { return m_renderer != nullptr; }
    engine::render::Renderer* get() const { return m_renderer.get(); }
    engine::render::Renderer* operator->() const { return m_renderer.get(); }
    engine::render::Renderer& operator*() const { return *m_renderer; }
    const std::string& skipReason() const { return m_skipReason; }

private:
    std::unique_ptr<engine::render::Renderer> m_renderer;
    std::string m_skipReason;
};

}  // namespace testgpu
