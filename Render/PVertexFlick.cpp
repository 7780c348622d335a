/*
 * Turns a sine of elapsed time into an alpha factor and scales each copied vertex's own alpha by
 * it.
 */
#include "Render/PVertexFlick.h"

#include "Render/PVertexCopy.h"
#include "platform/random/Random.h"

#include <cmath>

CPVertexFlick::CPVertexFlick(float frequency, uint8_t low, uint8_t high)
    : frequency(frequency), high(high), amplitude(float(high - low) * 0.5f),
      phase(float(plat::Random()))
{
    // Low 100 and high 200 give amplitude 50 and centre 150, so the value swings from 100 to 200.
    centre = uint8_t(low + int32_t(amplitude));
}

void CPVertexFlick::Update(float dt)
{
    phase += dt;
    value = int32_t(std::sin(phase * frequency) * amplitude + float(centre));
}

void CPVertexFlick::Apply(CPVertex* destination, const CPVertex* source, int32_t count)
{
    Update(FrameStep);
    CopyVertices(destination, source, count);
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t alpha = int32_t(destination[i].diffuse >> 24);
        // An alpha of 128 under a value of 150 becomes 75.
        const int32_t scaled = int32_t(float(alpha) * float(value) / 255.0f);
        destination[i].diffuse = (uint32_t(scaled) & 0xFF) << 24 | 0xFFFFFF;
    }
}

std::unique_ptr<IPVertexEffect> CPVertexFlick::Clone() const
{
    return std::make_unique<CPVertexFlick>(*this);
}
