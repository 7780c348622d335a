/*
 * Simulates particles on the CPU and writes each one as a camera-facing quad. AddParticle stores a
 * particle, Advance moves, fades and removes them, and FillGeometry turns the survivors into
 * vertices and indices. The two count methods and the fill share one cap, so buffers sized from
 * the counts match what is written.
 */
#include "Render/PParticleEmitter.h"

#include "Render/PPerspectiveCamera.h"

#include <algorithm>
#include <cmath>

void CPParticleEmitter::AddParticle(const CPParticleRecord& record)
{
    Particle p;
    p.position = record.position;
    p.velocity = record.velocity;
    p.acceleration = record.acceleration;
    // A positive life also keeps the division by life in Advance defined.
    p.life = record.param1 > 0.0f ? record.param1 : 1.0f;
    p.size = record.param2 > 0.0f ? record.param2 : 0.5f;
    p.spin = record.spin;
    particles.push_back(p);
}

void CPParticleEmitter::Advance(float dt)
{
    for (Particle& p : particles)
    {
        // Velocity changes before position, so the new speed already counts in this step: from
        // rest, acceleration 10 and dt 0.1 give velocity 1 and a move of 0.1.
        p.velocity += p.acceleration * dt;
        p.position += p.velocity * dt;
        p.age += dt;
        // Fades out over its life.
        const float left = std::clamp(1.0f - p.age / p.life, 0.0f, 1.0f);
        // The fade goes into the top byte, the alpha, over constant white: half the life left
        // gives 127, so 0x7FFFFFFF.
        p.colour = static_cast<uint32_t>(left * 255.0f) << 24 | 0x00FFFFFF;
    }
    std::erase_if(particles, [](const Particle& p) { return p.age >= p.life; });
}

int32_t CPParticleEmitter::GetVertexCount() const
{
    // The cap of 16384 particles gives 65536 vertices, whose last index, 65535, is the largest 16
    // bits can hold when baseIndex is 0.
    return 4 * std::min(static_cast<int32_t>(particles.size()), kMaxDrawn);
}

int32_t CPParticleEmitter::GetIndexCount() const
{
    return 6 * std::min(static_cast<int32_t>(particles.size()), kMaxDrawn);
}

void CPParticleEmitter::FillGeometry(CPVertex* vertices, uint16_t* indices, uint16_t baseIndex,
                                     int32_t flag)
{
    // The camera's right and up axes; the world's x and z without a camera.
    plat::Vector3 right{1, 0, 0};
    plat::Vector3 up{0, 0, 1};
    if (CurrentCamera)
    {
        // The first two rows of the inverse view matrix are the camera's right and up axes in
        // world space.
        const plat::Matrix& m = CurrentCamera->inverseView;
        right = {m.m[0][0], m.m[0][1], m.m[0][2]};
        up = {m.m[1][0], m.m[1][1], m.m[1][2]};
    }
    static constexpr float kCornerX[4] = {-1, 1, 1, -1};
    static constexpr float kCornerY[4] = {-1, -1, 1, 1};
    static constexpr float kU[4] = {0, 1, 1, 0};
    static constexpr float kV[4] = {0, 0, 1, 1};
    static constexpr uint16_t kOrder[6] = {0, 2, 1, 0, 3, 2};
    const int32_t count = GetVertexCount() / 4;
    for (int32_t i = 0; i < count; ++i)
    {
        const Particle& p = particles[static_cast<size_t>(i)];
        const float c = std::cos(p.spin) * p.size;
        const float s = std::sin(p.spin) * p.size;
        for (int k = 0; k < 4; ++k)
        {
            // Turns the corner by the spin within the quad's plane; the size is already in c and
            // s. With spin 0 and size 0.5, corner 0 lands at (-0.5, -0.5).
            const float x = kCornerX[k] * c - kCornerY[k] * s;
            const float y = kCornerX[k] * s + kCornerY[k] * c;
            CPVertex& v = vertices[4 * i + k];
            v = CPVertex{};
            v.position = p.position + right * x + up * y;
            v.diffuse = p.colour;
            v.uv0 = {kU[k], kV[k]};
        }
        // Two triangles share the diagonal from corner 0 to corner 2. With baseIndex 100, particle
        // 1 gets 104, 106, 105 and 104, 107, 106.
        for (int k = 0; k < 6; ++k)
            indices[6 * i + k] = static_cast<uint16_t>(baseIndex + 4 * i + kOrder[k]);
    }
}
