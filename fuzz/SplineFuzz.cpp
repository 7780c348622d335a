// Track-path streams as the level file holds them, read one after the other until the data
// ends. Every path must come out as a closed ring (or none) with its preview in 16-bit
// indices, and nearest-line searches over it must end.
#include "Render/PRenderObject.h"
#include "core/PFileReader.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTempFile.h"
#include "game/PSpline.h"
#include "platform/Result.h"

#include <cstddef>
#include <cstdint>

namespace
{
void CheckRing(const CPSpline& path)
{
    const auto& lines = path.GetLines();
    FuzzCheck(lines.size() <= static_cast<size_t>(CPSpline::kMaxLines));
    FuzzCheck(path.GetFirstLine() == (lines.empty() ? nullptr : lines.front().get()));
    for (size_t i = 0; i < lines.size(); ++i)
    {
        FuzzCheck(lines[i]->next == lines[(i + 1) % lines.size()].get());
        FuzzCheck(lines[i]->HasDirection());
    }
    const auto* preview = dynamic_cast<const CPRenderObject*>(path.GetDrawable().Get());
    const size_t vertices = preview ? preview->GetSourceVertices().size() : 0;
    FuzzCheck(vertices == 3 * lines.size());
    if (preview)
        for (uint16_t index : preview->GetIndices())
            FuzzCheck(index < vertices);
}

void Search(CPSpline& path)
{
    CPLine* current = nullptr;
    const auto& lines = path.GetLines();
    for (size_t i = 0; i < lines.size() && i < 64; ++i)
    {
        const auto& line = lines[i];
        float side = 40.0f;
        path.FindNearestLine(line->centre, side, 1, current);
        FuzzCheck(current != nullptr);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzTempFile file("spline");
    if (!file.Write(data, size))
        return 0;
    CPFileReader reader(file.path);
    if (reader.Load() != plat::kOk)
        return 0;
    while (!reader.IsAtEnd())
    {
        const int32_t before = reader.GetCursor();
        CPSpline path;
        path.Load(reader);
        FuzzCheck(reader.GetCursor() > before);
        CheckRing(path);
        Search(path);
    }
    return 0;
}
