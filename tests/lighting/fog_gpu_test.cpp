// What the fog's kernels compute, on llvmpipe, against values derived by hand: the fog over surfaces, a
// point light, the sun's shadow, the wind, the records' layout and values that must stay finite.
#include <random>

#include "AreaLight/Scripts/AreaLight.h"
#include "TubeLight/Scripts/TubeLight.h"
#include "Wind/Scripts/Wind.h"
#include "engine/render/command_buffer.h"
#include "engine/render/graphics.h"
#include "engine/render/render_settings.h"
#include "fog_gpu_fixture.h"

namespace fog_test {
namespace {

TEST_F(FogGpu, UniformFogWithAmbientLightFollowsBeerLambertAtSeveralDepths) {
    // Constant fog c has extinction sigma = c x 0.16384 per unit (the kernel's _Density over 1/128 of the
    // fog's depth range); ambient 10 x 0.1 = 1 is scattered evenly. A surface of emission E at view depth d
    // on a ray of length factor k (the ray's length per unit of view depth) is seen as
    //   E T + 1 (1 - T),   T = exp(-sigma k (d - near)).
    // Each surface sits on a slice edge, t = n + (1 - n) (j / 128)^2, where the volume holds its exact value.
    VolumetricFog& fog = addFloatFogCamera(100.0f);
    fog.m_ConstantFog = 0.3f;
    fog.m_AmbientLightIntensity = 10.0f;
    const float far = 100.0f, near = 0.1f, n = near / far;
    const float sigma = 0.3f * 0.16384f;
    struct Sample {
        int px, py, edge;
        float emission;
    };
    const Sample samples[] = {
        {40, 22, 40, 0.8f}, {120, 22, 64, 0.2f}, {40, 67, 90, 0.5f}, {120, 67, 115, 0.0f}};
    for (const Sample& s : samples)
        addEmissiveQuad(fog, s.px, s.py, far * sliceDepth(s.edge / float(kDepth), n), s.emission);
    frame();
    for (const Sample& s : samples) {
        const float depth = far * sliceDepth(s.edge / float(kDepth), n);
        const float k = glm::length(rayAtDepth(fog, s.px, s.py, 1.0f));
        const float t = std::exp(-sigma * k * (depth - near));
        const float expected = s.emission * t + (1.0f - t);
        const engine::Color p = pixel(s.px, s.py);
        EXPECT_NEAR(p.r, expected, kTolerance) << "depth " << depth << " transmittance " << t;
        EXPECT_NEAR(p.g, expected, kTolerance);
        EXPECT_NEAR(p.b, expected, kTolerance);
    }
    // Where nothing was drawn, the whole volume lies in front of the black background.
    const float k = glm::length(rayAtDepth(fog, 80, 45, 1.0f));
    const float t = std::exp(-sigma * k * (far - near));
    EXPECT_NEAR(pixel(80, 45).r, 1.0f - t, kTolerance);

    // The dispatches cover the volumes: every cell holds fog, every column ends short of full transmittance.
    const std::vector<engine::Color> inject = readVolume("_VolumeInject", *m_inject);
    const std::vector<engine::Color> scatter = readVolume("_VolumeScatter", *m_scatter);
    std::size_t emptyCells = 0, clearColumns = 0;
    for (const engine::Color& c : inject) emptyCells += !(c.a > 0.0f);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) clearColumns += !(cell(scatter, x, y, kDepth - 1).a < 0.99f);
    EXPECT_EQ(emptyCells, 0u);
    EXPECT_EQ(clearColumns, 0u);
}

TEST_F(FogGpu, UnderASkyTheSurfacesAreFoggedAndTheBackgroundShowsTheSkyAlone) {
    // The apply pass leaves out the pixels no surface covers, which the sky paints right after: there the
    // frame holds what the sky gives without any fog, and every surface the fog as over a solid background.
    VolumetricFog& fog = addFloatFogCamera(100.0f);
    fog.cam()->clearFlags = engine::CameraClearFlags::Skybox;
    ASSERT_NE(engine::RenderSettings::skybox(), nullptr);
    fog.m_ConstantFog = 0.3f;
    fog.m_AmbientLightIntensity = 10.0f;
    const float far = 100.0f, n = 0.1f / far, sigma = 0.3f * 0.16384f;
    const float depth = far * sliceDepth(64 / float(kDepth), n);
    addEmissiveQuad(fog, 80, 45, depth, 0.4f);
    fog.setEnabled(false);
    frame();
    const std::vector<engine::Color> sky = m_target->readPixels();
    fog.setEnabled(true);
    frame();
    const std::vector<engine::Color> fogged = m_target->readPixels();
    const float k = glm::length(rayAtDepth(fog, 80, 45, 1.0f));
    const float t = std::exp(-sigma * k * (depth - 0.1f));
    EXPECT_NEAR(fogged[45 * kWidth + 80].r, 0.4f * t + (1.0f - t), kTolerance);
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{80, 88}, std::pair{157, 45}}) {
        const std::size_t i = static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
        EXPECT_EQ(fogged[i].r, sky[i].r) << x << ", " << y;
        EXPECT_EQ(fogged[i].g, sky[i].g) << x << ", " << y;
        EXPECT_EQ(fogged[i].b, sky[i].b) << x << ", " << y;
    }
}

TEST_F(FogGpu, ACommandBufferBeforeTheSkySeesTheFogOverTheBackgroundToo) {
    // What runs between the fog and the sky may read the background, so the fog is applied there as well:
    // the whole volume over the black the camera clears to, as in front of any solid background.
    VolumetricFog& fog = addFloatFogCamera(100.0f);
    fog.cam()->clearFlags = engine::CameraClearFlags::Skybox;
    fog.cam()->backgroundColor = {0, 0, 0, 1};
    fog.m_ConstantFog = 0.3f;
    fog.m_AmbientLightIntensity = 10.0f;
    engine::RenderTexture seen(kWidth, kHeight, 0, engine::TextureFormat::RGBA32F);
    seen.create();
    engine::CommandBuffer copy;
    copy.blit(engine::BuiltinRenderTextureType::CameraTarget, &seen);
    fog.cam()->addCommandBuffer(engine::CameraEvent::BeforeSkybox, &copy);
    frame();
    fog.cam()->removeCommandBuffer(engine::CameraEvent::BeforeSkybox, &copy);
    const float k = glm::length(rayAtDepth(fog, 80, 45, 1.0f));
    const float t = std::exp(-0.3f * 0.16384f * k * (100.0f - 0.1f));
    EXPECT_NEAR(seen.readPixels()[45 * kWidth + 80].r, 1.0f - t, kTolerance);
}

TEST_F(FogGpu, TransparentSurfacesTakeTheFogInFrontOfThemWhileTheKeywordIsOn) {
    // A half-transparent quad of emission 0.2 at slice edge 50, over an opaque one of emission 0.5 at edge
    // 100:
    //   behind = 0.5 T2 + (1 - T2),  front = 0.2 T1 + (1 - T1),  seen = a front + (1 - a) behind.
    VolumetricFog& fog = addFloatFogCamera(100.0f);
    fog.m_ConstantFog = 0.3f;
    fog.m_AmbientLightIntensity = 10.0f;
    const float far = 100.0f, near = 0.1f, n = near / far, sigma = 0.3f * 0.16384f, alpha = 0.5f;
    const float d1 = far * sliceDepth(50 / float(kDepth), n), d2 = far * sliceDepth(100 / float(kDepth), n);
    addEmissiveQuad(fog, 80, 45, d2, 0.5f);
    const engine::Vector3 centre = rayAtDepth(fog, 80, 45, d1);
    engine::GameObject& glass = object("Glass", centre);
    glass.transform().setLocalScale({d1 * 0.1f, d1 * 0.1f, 1.0f});
    glass.addComponent<engine::MeshFilter>().setSharedMesh(
        engine::Mesh::primitive(engine::PrimitiveType::Quad));
    auto material = std::make_unique<engine::Material>(engine::Shader::find("Transparent"));
    material->setColor("_Color", engine::Color(0, 0, 0, alpha));
    material->setColor("_SpecColor", engine::Color(0.0f));
    material->setColor("_EmissionColor", engine::Color(0.2f, 0.2f, 0.2f, 1));
    glass.addComponent<engine::MeshRenderer>().setSharedMaterial(material.get());
    m_materials.push_back(std::move(material));
    frame();
    const float k = glm::length(rayAtDepth(fog, 80, 45, 1.0f));
    const float t1 = std::exp(-sigma * k * (d1 - near)), t2 = std::exp(-sigma * k * (d2 - near));
    const float front = 0.2f * t1 + (1.0f - t1), behind = 0.5f * t2 + (1.0f - t2);
    const float expected = alpha * front + (1.0f - alpha) * behind;
    EXPECT_NEAR(pixel(80, 45).r, expected, kTolerance);
    EXPECT_FALSE(engine::Shader::isKeywordEnabled("VOLUMETRIC_FOG"));
}

TEST_F(FogGpu, APointLightFallsOffAlongARayAndScattersByThePhaseFunction) {
    // A light on the ray of the light volume's column (40, 22) at view depth 20, range 6: every light cell of
    // the column gets
    //   colour x (1 - d^2 / 6^2)^2 x HG(cos) with HG(c) = (1 - g^2) / (1 + g^2 - 2 g c)^1.5,
    // c between the light's travel and the way to the camera: 1 in front of the light, -1 behind it.
    VolumetricFog& fog = addFogCamera(100.0f);
    fog.m_Anisotropy = 0.5f;
    addRegistries();
    const int column = 40, row = 22;
    const engine::Vector3 lightPos =
        viewportAtDepth(fog, (column + 0.5f) / kLightWidth, (row + 0.5f) / kLightHeight, 20.0f);
    addPointFogLight("Lamp", lightPos, 6.0f, {0.5f, 0.25f, 1.0f, 1.0f}, 2.0f);
    frame();
    const std::vector<engine::Color> light = lit();
    ASSERT_EQ(light.size(), static_cast<std::size_t>(kLightWidth) * kLightHeight * kLightDepth);
    const float g = 0.5f;
    int litCells = 0;
    for (int k = 0; k < kLightDepth; ++k) {
        const engine::Vector3 pos = lightCellCentre(fog, column, row, k);
        const engine::Vector3 d = pos - lightPos;
        const float x = std::min(glm::dot(d, d) / 36.0f, 1.0f);
        const float falloff = (1.0f - x) * (1.0f - x);
        const float c = glm::dot(glm::normalize(d), glm::normalize(-pos));
        const float phase = (1.0f - g * g) / std::pow(1.0f + g * g - 2.0f * g * c, 1.5f);
        const engine::Vector3 expected = engine::Vector3(1.0f, 0.5f, 2.0f) * falloff * phase;
        const engine::Color& got = lightCell(light, column, row, k);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(got[ch], expected[ch], kTolerance + 2e-3f * expected[ch])
                << "light slice " << k << " at " << pos.z;
        litCells += falloff > 0.0f;
    }
    EXPECT_GT(litCells, 5);  // the range spans several light slices
}

TEST_F(FogGpu, EveryCellTakesItsLightAndNoiseFilteredFromTheLightCellsAroundIt) {
    // The light volume has half the cells across the view, so a cell's centre sits a quarter of a light cell
    // from the nearest light-cell centre in x and y: in light-cell units at (x + 0.5) / 2 - 0.5, between
    // light cells floor of that and the next, weighted 3/4 and 1/4 (the edge cells clamp to the volume). In
    // depth the slices are the same. Around a point light of range 3 the light varies fast, so any other
    // sampling shows. The light cells carry the fog's noise factor too (in a), which scales the cell's own
    // constant fog: optical depth = 0.2 x filtered noise x 0.16384 x the ray's length in the cell.
    VolumetricFog& fog = addFogCamera(40.0f);
    fog.m_Anisotropy = 0.6f;
    fog.m_ConstantFog = 0.2f;
    fog.m_NoiseFogAmount = 0.8f;
    fog.m_NoiseFogScale = 0.7f;
    ASSERT_NO_FATAL_FAILURE(useFogNoise(fog));
    addRegistries();
    const engine::Vector3 lamp = rayAtDepth(fog, 80, 45, 6.0f);
    addPointFogLight("Lamp", lamp, 3.0f, {1.0f, 0.5f, 0.25f, 1.0f}, 2.0f);
    frame();
    const std::vector<engine::Color> light = lit(), inject = injected();
    ASSERT_FALSE(light.empty());
    ASSERT_FALSE(inject.empty());
    struct Tap {
        int at[2];
        float weight[2];
    };
    auto taps = [](int x, int cells, int lightCells) {
        const float c = (x + 0.5f) * lightCells / cells - 0.5f, base = std::floor(c), f = c - base;
        const int lo = static_cast<int>(base);
        return Tap{{std::clamp(lo, 0, lightCells - 1), std::clamp(lo + 1, 0, lightCells - 1)}, {1 - f, f}};
    };
    int litCells = 0, litBeyondRange = 0, wrong = 0, wrongDepth = 0;
    float leastNoise = 1, mostNoise = 0;
    for (int z = 0; z < kDepth; ++z)
        for (int y = 0; y < kHeight; y += 3)
            for (int x = 0; x < kWidth; ++x) {
                const Tap tx = taps(x, kWidth, kLightWidth), ty = taps(y, kHeight, kLightHeight),
                          tz = taps(z, kDepth, kLightDepth);
                engine::Vector3 expected(0.0f);
                float noise = 0;
                for (int i = 0; i < 8; ++i) {
                    const float w = tx.weight[i % 2] * ty.weight[(i / 2) % 2] * tz.weight[i / 4];
                    const engine::Color& c = lightCell(light, tx.at[i % 2], ty.at[(i / 2) % 2], tz.at[i / 4]);
                    expected += engine::Vector3(c.r, c.g, c.b) * w;
                    noise += c.a * w;
                }
                const engine::Color& got = cell(inject, x, y, z);
                const float depth = 0.2f * noise * kExtinctionPerAmount * cellLength(fog, x, y, z);
                if (std::abs(got.a - depth) > 3e-3f * depth + 1e-7f && ++wrongDepth <= 5)
                    ADD_FAILURE() << "cell " << x << "," << y << "," << z << ": optical depth " << got.a
                                  << " instead of " << depth;
                leastNoise = std::min(leastNoise, noise);
                mostNoise = std::max(mostNoise, noise);
                for (int ch = 0; ch < 3; ++ch)
                    if (std::abs(got[ch] - expected[ch]) > kTolerance + 3e-3f * expected[ch] && ++wrong <= 5)
                        ADD_FAILURE() << "cell " << x << "," << y << "," << z << " channel " << ch << ": "
                                      << got[ch] << " instead of " << expected[ch];
                litCells += got.r > 0.0f;
                litBeyondRange += got.r > 0.0f && glm::length(cellCentre(fog, x, y, z) - lamp) > 3.2f;
            }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(litCells, 1000);
    // The light stays where it shines: no cell beyond the lamp's range and a light cell (a few centimetres
    // across here) gets any of it.
    EXPECT_EQ(litBeyondRange, 0);
    EXPECT_EQ(wrongDepth, 0);
    // The noise factor spans most of its range 1 - 0.8 .. 1.
    EXPECT_LT(leastNoise, 0.4f);
    EXPECT_GT(mostNoise, 0.9f);
}

TEST_F(FogGpu, ABoxBlocksTheSunsInScatterBelowIt) {
    // Sun straight down, white, intensity 1, no anisotropy: lit cells scatter exactly 1, cells under the
    // 8 x 8 box (its bottom at height 5.5) nothing.
    VolumetricFog& fog = addFogCamera(100.0f);
    addRegistries();
    engine::Light& sun = addLight("Sun", engine::LightType::Directional, {0, 50, 0}, {90, 0, 0});
    sun.shadows = engine::LightShadows::Soft;
    FogLight& sunFog = sun.gameObject().addComponent<FogLight>();
    sunFog.m_Shadows = true;
    sunFog.m_ShadowmapRes = FogLight::TextureSize::x512;
    addSolid("Box", engine::PrimitiveType::Cube, {0, 6, 16}, {8, 1, 8});
    frame();

    const std::vector<engine::Color> inject = readVolume("_VolumeInject", *m_inject);
    ASSERT_FALSE(inject.empty());
    const float far = 100.0f, n = 0.1f / far;
    int shadowed = 0, lit = 0;
    for (int z = 0; z < kDepth; ++z)
        for (int y = 0; y < kHeight; y += 3)
            for (int x = 0; x < kWidth; x += 3) {
                const float t =
                    0.5f * (sliceDepth(z / float(kDepth), n) + sliceDepth((z + 1) / float(kDepth), n));
                const engine::Vector3 p = rayAtDepth(fog, x, y, far * t);
                if (p.y > 4.5f || p.y < -4.0f || std::abs(p.x) > 2.5f) continue;
                const float light = cell(inject, x, y, z).r;
                if (p.z > 13.5f && p.z < 18.5f) {
                    EXPECT_LT(light, 0.02f) << "under the box at " << p.x << "," << p.y << "," << p.z;
                    ++shadowed;
                } else if ((p.z > 26.0f && p.z < 60.0f) || (p.z > 2.0f && p.z < 8.0f)) {
                    EXPECT_NEAR(light, 1.0f, kTolerance)
                        << "in the open at " << p.x << "," << p.y << "," << p.z;
                    ++lit;
                }
            }
    EXPECT_GT(shadowed, 50);
    EXPECT_GT(lit, 50);
}

TEST_F(FogGpu, TheWindCarriesTheNoise) {
    // Noise fog moves with the wind: a camera that travels with the wind sees the same fog one frame later.
    // The noise varies from cell to cell, so a camera that moved through fog that stood still would not.
    VolumetricFog& fog = addFogCamera(40.0f);
    fog.m_ConstantFog = 1.0f;
    fog.m_NoiseFogAmount = 1.0f;
    fog.m_NoiseFogScale = 0.7f;
    ASSERT_NO_FATAL_FAILURE(useFogNoise(fog));
    Wind& wind = object("Wind", {0, 0, 0}, {0, 90, 0}).addComponent<Wind>();  // blowing along +x
    wind.m_Speed = 6.0f;
    fog.m_Wind = engine::Ref<Wind>(&wind);
    auto opticalDepths = [&] {
        frame();
        std::vector<float> a;
        for (const engine::Color& c : readVolume("_VolumeInject", *m_inject)) a.push_back(c.a);
        return a;
    };
    const std::vector<float> first = opticalDepths();
    // One frame later the wind has carried the noise 6 / 60 along x. Every cell is refreshed, none carried
    // over from where the camera was.
    fog.transform().setPosition({6.0f / 60.0f, 0.0f, 0.0f});
    cut(fog);
    const std::vector<float> carried = opticalDepths();
    ASSERT_EQ(first.size(), carried.size());
    float carriedChange = 0.0f, neighbourChange = 0.0f;
    for (std::size_t i = 0; i < first.size(); ++i) {
        carriedChange = std::max(carriedChange, std::abs(first[i] - carried[i]) / (first[i] + 1e-6f));
        if (i % kWidth != 0)  // cell i - 1 is its neighbour across the screen
            neighbourChange =
                std::max(neighbourChange, std::abs(first[i] - first[i - 1]) / (first[i] + 1e-6f));
    }
    EXPECT_LT(carriedChange, 5e-3f);
    EXPECT_GT(neighbourChange, 0.05f);
}

TEST_F(FogGpu, TheKernelReadsEveryRecordFieldWhereTheComponentsWriteIt) {
    // A probe kernel that includes the same record declarations and reads them as the inject kernel does,
    // from uniform blocks, copies each field, in declaration order, into a float buffer: every value must
    // come back from the byte offset the C++ record put it at.
    auto probe =
        engine::ComputeShader::fromSource(sourcePath("shaders/volumetric_fog/records_probe.compute"), R"(
compute Test/FogRecordsProbe
kernel CSMain
glsl
#include "fog_records.glsl"
layout(local_size_x = 1) in;
layout(std140) uniform _P { PointLightParams p; };
layout(std140) uniform _T { TubeLightParams t; };
layout(std140) uniform _S { TubeLightShadowPlaneParams s; };
layout(std140) uniform _A { AreaLightParams a; };
layout(std140) uniform _E { FogEllipsoidParams e; };
layout(std430, binding = 0) writeonly buffer _Out { float o[]; };
int n = 0;
void put(float v) { o[n++] = v; }
void put(vec3 v) { put(v.x); put(v.y); put(v.z); }
void put(vec4 v) { put(v.xyz); put(v.w); }
void main() {
    put(p.pos); put(p.range); put(p.color); put(p.padding);
    put(t.start); put(t.range); put(t.end); put(t.radius); put(t.color); put(t.padding);
    put(s.plane0); put(s.plane1); put(s.feather0); put(s.feather1); put(s.padding0); put(s.padding1);
    for (int c = 0; c < 4; ++c) put(a.mat[c]);
    put(a.pos); put(a.color); put(a.bounded);
    put(e.pos); put(e.radius); put(e.axis); put(e.stretch); put(e.density); put(e.noiseAmount);
    put(e.noiseSpeed); put(e.noiseScale); put(e.feather); put(e.blend); put(e.padding1); put(e.padding2);
}
endglsl
)");
    ASSERT_NE(probe, nullptr);
    // Every float of every record gets its own value: its index in the concatenation of the five.
    float next = 1.0f;
    auto fill = [&next](auto& record) {
        float* f = reinterpret_cast<float*>(&record);
        for (std::size_t i = 0; i < sizeof(record) / sizeof(float); ++i) f[i] = next++;
    };
    VolumetricFog::PointLightParams p;
    VolumetricFog::TubeLightParams t;
    VolumetricFog::TubeLightShadowPlaneParams sp;
    VolumetricFog::AreaLightParams a;
    VolumetricFog::FogEllipsoidParams e;
    fill(p), fill(t), fill(sp), fill(a), fill(e);
    const int total = static_cast<int>(next) - 1;
    ASSERT_EQ(total, (32 + 48 + 48 + 96 + 64) / 4);
    auto upload = [](const auto& record) {
        auto b = std::make_unique<engine::ComputeBuffer>(1, static_cast<int>(sizeof(record)));
        b->setData(std::as_bytes(std::span(&record, 1)));
        return b;
    };
    auto bp = upload(p), bt = upload(t), bs = upload(sp), ba = upload(a), be = upload(e);
    engine::ComputeBuffer out(total, 4);
    probe->setBuffer(0, "_P", bp.get());
    probe->setBuffer(0, "_T", bt.get());
    probe->setBuffer(0, "_S", bs.get());
    probe->setBuffer(0, "_A", ba.get());
    probe->setBuffer(0, "_E", be.get());
    probe->setBuffer(0, "_Out", &out);
    probe->dispatch(0, 1, 1, 1);
    const std::vector<float> got = out.getData<float>();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(total));
    for (int i = 0; i < total; ++i) EXPECT_EQ(got[i], static_cast<float>(i + 1)) << "float " << i;
}

TEST_F(FogGpu, NoLightOrEllipsoidValueTheComponentsAllowLeavesNaNOrInfInTheVolumes) {
    std::mt19937 random(20261223);
    auto pick = [&random](std::initializer_list<float> values) {
        std::vector<float> v(values);
        return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(random)];
    };
    auto any = [&random](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    const std::initializer_list<float> extremes = {0.0f, 1e-30f, 1e-7f, 1.0f, 1e7f, 1e30f, 3e38f};

    VolumetricFog& fog = addFogCamera(100.0f);
    fog.m_ConstantFog = pick(extremes);
    fog.m_HeightFogAmount = pick(extremes);
    fog.m_HeightFogExponent = pick({-1e30f, -3.0f, 0.0f, 3.0f, 1e30f});
    fog.m_HeightFogOffset = pick({-1e30f, 0.0f, 1e30f});
    fog.m_NoiseFogAmount = 1.0f;
    fog.m_NoiseFogScale = pick({0.0f, 1e30f, -1e30f});
    fog.m_GlobalDensityMult = 3e38f;
    fog.m_GlobalIntensityMult = 3e38f;
    fog.m_Anisotropy = 0.999f;
    fog.m_AmbientLightIntensity = 3e38f;
    Wind& wind = object("Wind").addComponent<Wind>();
    wind.m_Speed = 3e38f;
    fog.m_Wind = engine::Ref<Wind>(&wind);
    addRegistries();

    for (int i = 0; i < 4; ++i) {
        const engine::Vector3 at(any(-20, 20), any(-5, 5), any(0, 60));
        FogLight& point = addPointFogLight("Point", at, pick(extremes), {1, 1, 1, 1}, pick(extremes));
        point.m_RangeMult = pick({0.0f, 1e-30f, 1.0f, 1e30f});
        point.m_IntensityMult = pick({-1e30f, 0.0f, 1e30f});

        engine::GameObject& candle = object("Tube", at + engine::Vector3(1, 0, 0));
        TubeLight& tube = candle.addComponent<TubeLight>();
        tube.m_Radius = pick({0.0f, 1e-30f, 0.3f, 1e30f});
        tube.m_Length = pick({0.0f, 2.0f, 1e30f});
        tube.m_Range = pick(extremes);
        tube.m_Intensity = pick(extremes);
        candle.addComponent<FogLight>().m_RangeMult = pick({0.0f, 1.0f});
        TubeLightShadowPlane& plane = object("Plane", at).addComponent<TubeLightShadowPlane>();
        plane.m_Feather = pick({0.0f, 1.0f, 1e30f});
        tube.m_ShadowPlanes[0] = engine::Ref<TubeLightShadowPlane>(&plane);

        engine::GameObject& tree = object("Area", at, {any(-90, 90), any(0, 360), 0});
        AreaLight& area = tree.addComponent<AreaLight>();
        area.m_Angle = pick({0.0f, 90.0f, 179.0f});
        area.m_Size = {pick({0.0f, 1.0f, 1e30f}), pick({0.0f, 1.0f}), pick({0.0f, 5.0f, 1e30f})};
        area.m_Intensity = pick(extremes);
        FogLight& areaFog = tree.addComponent<FogLight>();
        areaFog.m_Bounded = i % 2 == 0;

        FogEllipsoid& e = object("Mist", at, {any(0, 360), any(0, 360), 0}).addComponent<FogEllipsoid>();
        e.m_Blend = i % 2 ? FogEllipsoid::Blend::Multiplicative : FogEllipsoid::Blend::Additive;
        e.m_Radius = pick({0.0f, 1e-30f, 5.0f, 1e30f});
        e.m_Stretch = pick({0.0f, 1e-30f, 2.0f, 1e30f});
        e.m_Feather = pick({0.0f, 0.7f, 1.0f});
        e.m_Density = pick({-1e30f, 0.0f, 1.0f, 1e30f, 3e38f});
        e.m_NoiseAmount = pick({0.0f, 1.0f});
        e.m_NoiseSpeed = pick({-1e30f, 0.0f, 1e30f});
        e.m_NoiseScale = pick({0.0f, 1e30f});
    }
    engine::Light& sun = addLight("Sun", engine::LightType::Directional, {0, 50, 0}, {60, 30, 0});
    sun.intensity = 3e38f;
    sun.shadows = engine::LightShadows::Soft;
    FogLight& sunFog = sun.gameObject().addComponent<FogLight>();
    sunFog.m_Shadows = true;
    sunFog.m_IntensityMult = 3e38f;

    frame();
    for (const auto& [name, cs] :
         {std::pair{"_VolumeInject", m_inject.get()}, std::pair{"_VolumeScatter", m_scatter.get()}}) {
        const std::vector<engine::Color> volume = readVolume(name, *cs);
        ASSERT_EQ(volume.size(), static_cast<std::size_t>(kWidth) * kHeight * kDepth) << name;
        std::size_t bad = 0;
        for (const engine::Color& c : volume)
            for (int ch = 0; ch < 4; ++ch) bad += !std::isfinite(c[ch]);
        EXPECT_EQ(bad, 0u) << name;
    }
}

TEST_F(FogGpu, ADrawAfterTheSunsCaptureIssuesNoBarrierWhenNothingItReadsWasWritten) {
    // The capture's point writes the shadow parameters into the fog light's buffer as random-write
    // target 2, which stays bound; only a read of that buffer owes a barrier, not every later draw.
    addFogCamera(100.0f);
    addRegistries();
    engine::Light& sun = addLight("Sun", engine::LightType::Directional, {0, 50, 0}, {90, 0, 0});
    sun.shadows = engine::LightShadows::Soft;
    FogLight& sunFog = sun.gameObject().addComponent<FogLight>();
    sunFog.m_Shadows = true;
    frame();
    engine::ComputeBuffer* params = buffer("_ShadowParams");
    ASSERT_NE(params, nullptr);

    engine::Texture2D source(2, 2, engine::TextureFormat::RGBA8);
    source.apply();
    engine::RenderTexture target(2, 2, 0);
    const engine::render::DeviceStats& stats = m_renderer->device().stats();
    const std::uint64_t before = stats.memoryBarriers;
    engine::Graphics::blit(&source, &target);
    engine::Graphics::blit(&source, &target);
    EXPECT_EQ(stats.memoryBarriers, before);

    // splitSpheres[0] follows the four matrices: the camera's position and the shadows' reach.
    const std::vector<float> written = params->getData<float>();
    EXPECT_EQ(stats.memoryBarriers, before + 1) << "the read back waits for the capture's write";
    ASSERT_EQ(written.size(), std::size_t(FogLight::kShadowParamsStride / 4));
    EXPECT_EQ(written[64 + 3], sun.shadowDistance);
}

}  // namespace
}  // namespace fog_test
