// The steady-state frame makes no heap allocation. Global operator new is replaced in this test
// executable; it counts only while a test switches counting on, so the rest of the tests are unaffected.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/app/host.h"
#include "engine/render/property_id.h"
#include "support/steady_scene.h"

namespace {

std::atomic<bool> s_counting{false};
std::atomic<long> s_allocations{0};

void* allocate(std::size_t size, std::size_t alignment) {
    if (s_counting.load(std::memory_order_relaxed)) s_allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    void* p = alignment <= alignof(std::max_align_t)
                  ? std::malloc(size)
                  : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    return p;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    if (void* p = allocate(size, alignment)) return p;
    throw std::bad_alloc();
}

// Counts the allocations made while `body` runs.
template <class F>
long allocationsDuring(F&& body) {
    s_allocations = 0;
    s_counting = true;
    body();
    s_counting = false;
    return s_allocations.load();
}

}  // namespace

void* operator new(std::size_t size) {
    return allocateOrThrow(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

// The counter itself works: an allocation inside the window is seen.
TEST(FrameAllocation, TheCounterSeesAllocations) {
    const long seen = allocationsDuring([] {
        auto* p = new int(3);
        delete p;
    });
    EXPECT_EQ(seen, 1);
}

// 1,000 components updating and asking for delayed calls, 10,000 calls pending, 1,000 of them running each
// frame, through the host's frame (input, physics and render stages included): no allocation.
TEST(FrameAllocation, SteadyStateFrameAllocatesNothing) {
    engine::Host host;
    steady::loadSteadyScene(host.engine(), 1000, 10);
    ASSERT_EQ(host.engine().scheduler().pending(), 10000u);
    const long allocations = allocationsDuring([&] {
        for (int i = 0; i < 20; ++i) host.frame(steady::kDt);
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(host.engine().scheduler().pending(), 10000u);
    const auto* ticker = host.engine().scene().objects().front()->getComponent<steady::Ticker>();
    EXPECT_EQ(ticker->ticks, 12 + 20 - 10);  // each frame's request runs ten frames later
}

// A shader property name already interned is found from the view, without a copy, however long it is.
TEST(FrameAllocation, FindingAnInternedPropertyNameAllocatesNothing) {
    constexpr std::string_view kName = "_VolumeScatter_TexelSize";  // longer than a string holds inline
    const int id = engine::render::propertyId(kName);
    int found = -1;
    EXPECT_EQ(allocationsDuring([&] { found = engine::render::propertyId(kName); }), 0);
    EXPECT_EQ(found, id);
}

}  // namespace
