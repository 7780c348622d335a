#pragma once

#include "Render/PEmitterDesc.h"
#include "Render/PRenderable.h"

#include <vector>

// The plain emitter type: particles that move under their velocity and acceleration,
// live param1 seconds (1 when not given) and are drawn as squares of half-side param2
// (0.5 when not given) facing the camera, spun by their spin.
class CPParticleEmitter : public IPRenderable, public IPParticleEmitter
{
  public:
    struct Particle
    {
        plat::Vector3 position;
        plat::Vector3 velocity;
        plat::Vector3 acceleration;
        float age = 0.0f;
        float life = 1.0f;
        float size = 0.5f;
        float spin = 0.0f;
        uint32_t colour = 0xFFFFFFFF;
    };

    int32_t GetByteSize() const override { return 64; }
    std::string GetTypeName() const override { return "CPParticleEmitter"; }

    void AddParticle(const CPParticleRecord& record) override;
    void Reset() override { particles.clear(); }
    // Moves every particle by the step and drops those whose life is over.
    void Advance(float dt);

    bool IsStatic() const override { return false; }
    void SetStatic(bool) override {}
    int32_t GetVertexCount() const override;
    int32_t GetIndexCount() const override;
    void FillGeometry(CPVertex* vertices, uint16_t* indices, uint16_t baseIndex,
                      int32_t flag) override;
    void CopyIndices(uint16_t*, int32_t, uint16_t&, uint16_t&) override {}
    CPRef GetMaterial() const override { return material; }
    void SetMaterial(CPRef value) { material = value; }

    const std::vector<Particle>& GetParticles() const { return particles; }

  private:
    // One batch addresses at most this many particles (4 vertices each, 16-bit indices).
    static constexpr int32_t kMaxDrawn = 16384;

    std::vector<Particle> particles;
    CPRef material;
};
