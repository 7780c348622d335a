#pragma once

#include "Render/PVertex.h"
#include "core/PGameObject.h"
#include "game/PBezierSegment.h"
#include "game/PLine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPFileReader;

// A track path of the level file: a chain of Bezier segments, cut when it loads into a closed
// ring of straight lines 10.5 units apart. Race logic, respawn and the computer drivers work
// on the lines; the curves are only read while loading. The path's drawable previews the
// ring.
class CPSpline : public CPGameObject
{
  public:
    static constexpr float kLineSpacing = 10.5f;
    // The preview draws three vertices a line with 16-bit indices; no ring is longer (about
    // 229 km of track). A longer path, or one whose length is not a number, gets no ring.
    static constexpr int32_t kMaxLines = kMaxIndexedVertices / 3;

    CPSpline();

    int32_t GetByteSize() const override { return 1172; }
    std::string GetTypeName() const override { return "CPSpline"; }
    // A path never runs in the task manager and never gets a receiver.
    void Activate(int32_t priority) override {}
    void Deactivate() override {}

    // Reads one path stream at the reader's cursor and builds the ring; the cursor ends just
    // behind the stream. A stream shorter than its counts announce leaves the path empty,
    // moves the cursor to the end and answers false.
    bool Load(CPFileReader& reader);
    // The heights of every line's start, end and centre become the ground's under them.
    void SnapToGround();
    // Walks out from `current` (the first line when null) to the line nearest to the point in
    // x and y among those with an end in the square of half side `halfSide` around it.
    // `current` and the path's current line become that line; `halfSide` becomes the signed
    // distance of the point from the line `linesBack` steps behind it, whose heading is
    // answered. A path without lines answers 0 and sets both to 0 and null.
    float FindNearestLine(const plat::Vector3& point, float& halfSide, int32_t linesBack,
                          CPLine*& current);

    const std::string& GetPathName() const { return pathName; }
    bool IsClosed() const { return closed; }
    float GetTotalLength() const { return totalLength; }
    CPLine* GetFirstLine() const { return firstLine; }
    CPLine* GetCurrentLine() const { return currentLine; }
    // Every line of the ring, in ring order from the first.
    const std::vector<std::unique_ptr<CPLine>>& GetLines() const { return lines; }
    const std::vector<CPBezierSegment>& GetSegments() const { return segments; }

  private:
    void Clear();
    bool ReadSegments(CPFileReader& reader);
    void BuildRing();
    void BuildPreview(std::vector<CPVertex> vertices, std::vector<uint16_t> indices);
    plat::Vector3 PointAtDistance(float s, plat::Vector3& previous) const;

    std::string pathName;
    std::vector<CPBezierSegment> segments;
    bool closed = false;
    float totalLength = 0.0f;
    CPLine* currentLine = nullptr;
    std::vector<std::unique_ptr<CPLine>> lines;
    CPLine* firstLine = nullptr;
};
