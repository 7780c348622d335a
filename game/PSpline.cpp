#include "game/PSpline.h"

#include "Render/PMaterialManager.h"
#include "Render/PRenderObject.h"
#include "core/PFileReader.h"
#include "game/PPhysicWorld.h"

#include <cmath>

namespace
{
// Name length, closed flag and segment count.
constexpr int32_t kStreamHeaderBytes = 12;
// Four points of three floats.
constexpr int32_t kSegmentBytes = 48;
constexpr uint32_t kPreviewColour = 0xFFFFFFFF;

int32_t BytesLeft(const CPFileReader& reader)
{
    return reader.GetLength() - reader.GetCursor();
}

plat::Vector3 ReadPoint(CPFileReader& reader)
{
    plat::Vector3 p;
    p.x = reader.ReadFloat();
    p.y = reader.ReadFloat();
    p.z = reader.ReadFloat();
    return p;
}

enum class WalkState
{
    searching,
    tracking,
    stopped,
};

struct Walker
{
    CPLine* line;
    WalkState state = WalkState::searching;
};
} // namespace

CPSpline::CPSpline() : CPGameObject("CPSpline") {}

void CPSpline::Clear()
{
    pathName.clear();
    segments.clear();
    closed = false;
    totalLength = 0.0f;
    currentLine = nullptr;
    firstLine = nullptr;
    lines.clear();
    SetDrawable(CPRef(), kMeshNode);
}

bool CPSpline::Load(CPFileReader& reader)
{
    Clear();
    if (!ReadSegments(reader))
    {
        Clear();
        reader.SetCursor(reader.GetLength());
        return false;
    }
    BuildRing();
    return true;
}

bool CPSpline::ReadSegments(CPFileReader& reader)
{
    if (BytesLeft(reader) < kStreamHeaderBytes)
        return false;
    pathName = reader.ReadString();
    if (BytesLeft(reader) < kStreamHeaderBytes - 4)
        return false;
    closed = reader.ReadInt() != 0;
    const int32_t count = reader.ReadInt();
    // The count is checked against the bytes that are there before anything is made of it.
    if (count > BytesLeft(reader) / kSegmentBytes)
        return false;

    for (int32_t i = 0; i < count; ++i)
    {
        CPBezierSegment segment;
        segment.p0 = ReadPoint(reader);
        segment.p3 = ReadPoint(reader);
        segment.p1 = ReadPoint(reader);
        segment.p2 = ReadPoint(reader);
        segment.length = segment.MeasureLength();
        totalLength += segment.length;
        segments.push_back(segment);
    }
    return true;
}

plat::Vector3 CPSpline::PointAtDistance(float s, plat::Vector3& previous) const
{
    if (s > totalLength)
    {
        if (!closed)
            return previous;
        // A closed path wraps; a whole number of laps lands on the end, not the start.
        const float wrapped = std::fmod(s, totalLength);
        s = wrapped > 0.0f ? wrapped : totalLength;
    }
    for (const CPBezierSegment& segment : segments)
    {
        if (s <= segment.length)
            return previous = segment.GetPointAtDistance(s);
        s -= segment.length;
    }
    // A hair beyond the last segment's end.
    return previous;
}

void CPSpline::BuildRing()
{
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;
    // The distance is counted in whole steps, so the walk ends whatever the length.
    const bool buildable = std::isfinite(totalLength) && totalLength > 0.0f &&
                           totalLength / kLineSpacing <= static_cast<float>(kMaxLines);
    auto line = std::make_unique<CPLine>();
    plat::Vector3 previous;
    for (int32_t step = 0; buildable && step <= kMaxLines; ++step)
    {
        const float s = static_cast<float>(step) * kLineSpacing;
        if (!(s < totalLength))
            break;
        line->start = PointAtDistance(s, previous);
        line->end = PointAtDistance(s + kLineSpacing, previous);
        // Not a line in x and y: the same line is filled again at the next distance.
        if (!line->HasDirection())
            continue;
        line->Finish();
        const auto k = static_cast<uint16_t>(vertices.size());
        for (const plat::Vector3& position : {line->start, line->end, line->end})
        {
            CPVertex vertex;
            vertex.position = position;
            vertex.diffuse = kPreviewColour;
            vertices.push_back(vertex);
        }
        indices.insert(indices.end(),
                       {k, static_cast<uint16_t>(k + 1), static_cast<uint16_t>(k + 2)});
        lines.push_back(std::move(line));
        line = std::make_unique<CPLine>();
    }

    // The line still being filled is no part of the ring.
    const size_t count = lines.size();
    for (size_t i = 0; i < count; ++i)
    {
        lines[i]->next = lines[(i + 1) % count].get();
        lines[(i + 1) % count]->previous = lines[i].get();
    }
    firstLine = count > 0 ? lines.front().get() : nullptr;
    currentLine = firstLine;
    BuildPreview(std::move(vertices), std::move(indices));
}

void CPSpline::BuildPreview(std::vector<CPVertex> vertices, std::vector<uint16_t> indices)
{
    auto* preview = new CPRenderObject(this);
    preview->SetGeometry(std::move(vertices), std::move(indices));
    if (CPMaterialManager* materials = GetMaterialManager())
        preview->SetMaterial(materials->GetMaterial(10, "test.fx", {"error.tga"}));
    SetDrawable(preview, kMeshNode);
}

void CPSpline::SnapToGround()
{
    const CPPhysicWorld* world = GetPhysicWorld();
    if (!world)
        return;
    auto height = [world](const plat::Vector3& p) { return world->GetGroundHeight({p.x, p.y, 0}); };
    for (const auto& line : lines)
    {
        line->centre.z = height(line->centre);
        line->start.z = height(line->start);
        line->end.z = height(line->end);
    }
}

float CPSpline::FindNearestLine(const plat::Vector3& p, float& halfSide, int32_t linesBack,
                                CPLine*& current)
{
    CPLine* const c = current ? current : firstLine;
    currentLine = c;
    current = c;
    if (!c)
    {
        halfSide = 0.0f;
        return 0.0f;
    }

    const float r = halfSide;
    float best = 100.0f * r;
    CPLine* q = c;
    Walker a{c->previous};
    Walker b{c->next};
    const bool startNear = CPLine::InSquare(c->start, p, r);
    const bool endNear = CPLine::InSquare(c->end, p, r);
    if (startNear)
        a.state = WalkState::tracking;
    if (endNear)
        b.state = WalkState::tracking;
    if (startNear || endNear)
        best = std::min(best, c->CentreDistanceSq(p));

    // Each walker examines lines from the first near one it meets to the first that is not
    // near after it; they stop, at the latest, where they meet on the far side of the ring.
    auto examine = [&](Walker& walker)
    {
        if (walker.state == WalkState::stopped)
            return;
        const bool near = walker.line->IsNear(p, r);
        if (!near)
        {
            if (walker.state == WalkState::tracking)
                walker.state = WalkState::stopped;
            return;
        }
        walker.state = WalkState::tracking;
        const float d = walker.line->CentreDistanceSq(p);
        if (d < best)
        {
            best = d;
            q = walker.line;
        }
    };
    while (a.line != b.line && (a.state != WalkState::stopped || b.state != WalkState::stopped))
    {
        examine(a);
        examine(b);
        a.line = a.line->previous;
        b.line = b.line->next;
    }

    currentLine = q;
    current = q;
    // Going round the ring whole changes nothing, so no more than one lap is walked.
    size_t back = linesBack > 0 ? static_cast<size_t>(linesBack) : 0;
    if (!lines.empty())
        back %= lines.size();
    for (; back > 0; --back)
        q = q->previous;
    halfSide = q->SignedDistance(p);
    return q->heading;
}
