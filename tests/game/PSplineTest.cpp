/*
 * Loads path records from memory into CPSpline and checks the ring of lines that comes out, along
 * with what rests on it: the preview mesh, the nearest-line search and the snap to the ground.
 * Loading walks the Bezier segments in steps of 10.5 units and links the resulting lines both ways
 * into a ring, even for an open path. The search moves a cursor that the caller passes in and the
 * path also stores; its side argument goes in as the reach and comes back as a signed distance.
 * SnapToGround takes its heights from the physics world set beforehand.
 */
#include "game/PSpline.h"

#include "Render/PRenderObject.h"
#include "game/PPhysicWorld.h"
#include "tests/game/CarFixture.h"
#include "tests/game/PathFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace
{
constexpr float kPi = std::numbers::pi_v<float>;
// Meant for positions and lengths in world units; most headings are held to tighter limits.
constexpr float kTolerance = 1e-3f;

void ExpectNear(const plat::Vector3& actual, const plat::Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// The ring holds every line of the list, in list order, closed in both directions.
void ExpectRing(const CPSpline& path)
{
    const auto& lines = path.GetLines();
    // A failed ASSERT leaves only this helper, before front() is called on an empty list. The
    // calling test goes on, so it must check the line count itself before it indexes lines.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(path.GetFirstLine(), lines.front().get());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // The modulo joins the last line to the first. A path of one line would be its own
        // neighbour on both sides.
        const CPLine* next = lines[(i + 1) % lines.size()].get();
        EXPECT_EQ(lines[i]->next, next);
        EXPECT_EQ(next->previous, lines[i].get());
        EXPECT_TRUE(lines[i]->HasDirection());
    }
}

class SplineTest : public ::testing::Test
{
  protected:
    PathFiles files;
};
} // namespace

TEST_F(SplineTest, StraightSegmentIsCutIntoLinesTenAndAHalfApart)
{
    struct Case
    {
        bool closed;
        size_t lines;
        plat::Vector3 lastEnd;
    };
    // Open: a tenth line from 94.5 would end past 100. Closed: it wraps to 5 past the start.
    for (const Case& c : {Case{false, 9, {94.5f, 0, 0}}, Case{true, 10, {5, 0, 0}}})
    {
        auto path = files.Load({{0, 0, 0}, {100, 0, 0}}, c.closed);
        EXPECT_EQ(path->GetPathName(), "c_path");
        EXPECT_EQ(path->IsClosed(), c.closed);
        EXPECT_NEAR(path->GetSegments().at(0).length, 100.0f, kTolerance);
        // Closing the path adds no segment back to the start: the total stays 100 in both cases,
        // and only the lines wrap.
        EXPECT_NEAR(path->GetTotalLength(), 100.0f, kTolerance);
        // This has to stop the test on a mismatch, because the loop below indexes the lines up to
        // the expected count.
        ASSERT_EQ(path->GetLines().size(), c.lines);
        ExpectRing(*path);
        // A freshly loaded path has its cursor on the first line.
        EXPECT_EQ(path->GetCurrentLine(), path->GetFirstLine());
        for (size_t i = 0; i < c.lines; ++i)
        {
            const CPLine& line = *path->GetLines()[i];
            ExpectNear(line.start, {10.5f * static_cast<float>(i), 0, 0});
            // The closed path's last line runs back over the start.
            EXPECT_NEAR(line.heading, i < 9 ? kPi : 0.0f, 1e-6f);
        }
        ExpectNear(path->GetLines().back()->end, c.lastEnd);
    }
}

TEST_F(SplineTest, SegmentsAreStoredEndPointsFirst)
{
    // The four points all differ, so control points read in the wrong places would show up below.
    CPBezierSegment segment;
    segment.p0 = {0, 0, 0};
    segment.p3 = {30, 0, 0};
    segment.p1 = {0, 10, 0};
    segment.p2 = {30, 10, 0};
    auto path = std::make_unique<CPSpline>();
    auto reader = files.Open({CPPathRecord{"left", false, {segment}}});
    ASSERT_TRUE(path->Load(*reader));
    const CPBezierSegment& read = path->GetSegments().at(0);
    ExpectNear(read.p0, {0, 0, 0});
    ExpectNear(read.p1, {0, 10, 0});
    ExpectNear(read.p2, {30, 10, 0});
    ExpectNear(read.p3, {30, 0, 0});
    // At one half the Bezier weights are 1, 3, 3 and 1 eighths: x = (3 * 30 + 30) / 8 = 15 and y =
    // (3 * 10 + 3 * 10) / 8 = 7.5.
    ExpectNear(read.GetPoint(0.5f), {15, 7.5f, 0});
    // Asking for the full length must land on the end point, not short of it.
    ExpectNear(read.GetPointAtDistance(read.length), {30, 0, 0});
}

TEST_F(SplineTest, StreamsAreReadOneAfterTheOther)
{
    // The record without segments sits in the middle, so reading it must use up exactly its own
    // bytes or the path after it would fail.
    auto reader = files.Open({PathFiles::Polyline({{0, 0, 0}, {50, 0, 0}}, false, "left"),
                              CPPathRecord{"empty", true, {}},
                              PathFiles::Polyline({{0, 0, 0}, {0, 30, 0}}, false, "right")});
    const char* names[] = {"left", "empty", "right"};
    // An open path keeps only whole steps: 50 / 10.5 = 4.76 gives 4 lines and 30 / 10.5 = 2.86
    // gives 2.
    const size_t lineCounts[] = {4, 0, 2};
    for (int i = 0; i < 3; ++i)
    {
        CPSpline path;
        ASSERT_TRUE(path.Load(*reader));
        EXPECT_EQ(path.GetPathName(), names[i]);
        EXPECT_EQ(path.GetLines().size(), lineCounts[i]);
    }
    EXPECT_TRUE(reader->IsAtEnd());
}

TEST_F(SplineTest, VerticalStepBuildsNoLine)
{
    // 21 units straight up, then 105 along x: the first two distances give no line in x and
    // y, and the third line's start is the top of the step.
    auto path = files.Load({{0, 0, 0}, {0, 0, 21}, {105, 0, 21}}, false);
    // The path is 21 + 105 = 126 units long, or 12 steps; the two spent on the climb give no line,
    // which leaves 10.
    ASSERT_EQ(path->GetLines().size(), 10u);
    ExpectRing(*path);
    ExpectNear(path->GetFirstLine()->start, {0, 0, 21});
    ExpectNear(path->GetFirstLine()->end, {10.5f, 0, 21});
}

TEST_F(SplineTest, LinesKnowTheirHeadingEquationBoxAndCentre)
{
    struct Case
    {
        plat::Vector3 from, to;
        // In radians, from 0 up to 2 pi. A line along +y has its start below its end, so it reads
        // 1.5 pi and not -0.5 pi.
        float heading;
    };
    // The heading points from the end back to the start.
    const Case cases[] = {
        {{0, 0, 0}, {30, 0, 0}, kPi},          {{0, 0, 0}, {-30, 0, 0}, 0.0f},
        {{0, 0, 0}, {0, 30, 0}, 1.5f * kPi},   {{0, 0, 0}, {0, -30, 0}, 0.5f * kPi},
        {{0, 0, 0}, {30, 30, 0}, 1.25f * kPi}, {{0, 0, 0}, {-30, -30, 0}, 0.25f * kPi},
    };
    for (const Case& c : cases)
    {
        auto path = files.Load({c.from, c.to}, false);
        // The path is long enough for at least two lines, and the first one stands for its
        // direction.
        const CPLine& line = *path->GetFirstLine();
        EXPECT_NEAR(line.heading, c.heading, 1e-5f);
        const plat::Vector3 mid = (line.start + line.end) * 0.5f;
        EXPECT_NEAR(line.centre.x, mid.x, kTolerance);
        EXPECT_NEAR(line.centre.y, mid.y, kTolerance);
        // Some cases run towards smaller x or y, so the box has to sort the ends rather than take
        // the start as its minimum.
        EXPECT_NEAR(line.boxMin.x, std::min(line.start.x, line.end.x), kTolerance);
        EXPECT_NEAR(line.boxMax.y, std::max(line.start.y, line.end.y), kTolerance);
        // Points on the line are at distance 0; the left of the driving direction is positive
        // for a = dy / len, b = -dx / len.
        EXPECT_NEAR(line.SignedDistance(mid), 0.0f, kTolerance);
        const plat::Vector3 along = plat::Vec3Normalize(line.end - line.start);
        // For a line along +x, along is (1, 0) and right is (0, -1), so a point 3 units to that
        // side measures +3.
        const plat::Vector3 right{along.y, -along.x, 0};
        EXPECT_NEAR(line.SignedDistance(mid + right * 3.0f), 3.0f, kTolerance);
    }
}

TEST_F(SplineTest, PreviewHoldsThreeWhiteVerticesALine)
{
    auto path = files.Load({{0, 0, 0}, {100, 0, 0}}, true);
    ASSERT_EQ(path->GetDrawableKind(), CPGameObject::kMeshNode);
    const auto* preview = dynamic_cast<CPRenderObject*>(path->GetDrawable().Get());
    ASSERT_NE(preview, nullptr);
    const auto& vertices = preview->GetSourceVertices();
    const auto& indices = preview->GetIndices();
    // Ten lines at three vertices each. The end point is stored twice, so a line becomes a
    // triangle of no area.
    ASSERT_EQ(vertices.size(), 30u);
    ASSERT_EQ(indices.size(), 30u);
    EXPECT_EQ(preview->GetWorldVertices().size(), 30u);
    for (size_t i = 0; i < 10; ++i)
    {
        const CPLine& line = *path->GetLines()[i];
        ExpectNear(vertices[3 * i].position, line.start);
        ExpectNear(vertices[3 * i + 1].position, line.end);
        ExpectNear(vertices[3 * i + 2].position, line.end);
        EXPECT_EQ(vertices[3 * i].diffuse, 0xFFFFFFFFu);
        // No vertex is shared between lines, so the indices simply count up.
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(indices[3 * i + k], 3 * i + k);
    }
}

TEST_F(SplineTest, PathsWithoutALineHaveAnEmptyRing)
{
    struct Case
    {
        std::vector<plat::Vector3> points;
        bool closed;
    };
    const Case cases[] = {
        {{}, false}, // no segments
        {{}, true},
        {{{0, 0, 0}, {10, 0, 0}}, false}, // open and shorter than one line
        {{{5, 5, 0}, {5, 5, 0}}, false},  // a segment of no length
        {{{5, 5, 0}, {5, 5, 0}}, true},
        {{{0, 0, 0}, {0, 0, 40}}, true}, // only up
    };
    for (const Case& c : cases)
    {
        auto path = files.Load(c.points, c.closed);
        EXPECT_TRUE(path->GetLines().empty());
        EXPECT_EQ(path->GetFirstLine(), nullptr);
        EXPECT_EQ(path->GetCurrentLine(), nullptr);
        // An empty path or a segment of no length could lead to a division by zero, so the total
        // is checked as well.
        EXPECT_FALSE(std::isnan(path->GetTotalLength()));

        CPLine* current = nullptr;
        // The value is not zero, so the check below proves that the search wrote its answer even
        // with no lines to look at.
        float side = 40.0f;
        EXPECT_EQ(path->FindNearestLine({1, 2, 3}, side, 1, current), 0.0f);
        EXPECT_EQ(current, nullptr);
        EXPECT_EQ(side, 0.0f);
    }
}

TEST_F(SplineTest, ZeroLengthSegmentsInsideAPathGiveNoNaN)
{
    // The repeated points give segments of length 0 both in the middle and at the end, between two
    // of 50 units.
    auto path = files.Load({{0, 0, 0}, {50, 0, 0}, {50, 0, 0}, {50, 50, 0}, {50, 50, 0}}, true);
    ASSERT_FALSE(path->GetLines().empty());
    ExpectRing(*path);
    // A line's direction and its a, b and c come from dividing by a length, so a line of no length
    // would show here as NaN or infinity.
    for (const auto& line : path->GetLines())
        for (float value : {line->start.x, line->start.y, line->end.x, line->end.y, line->heading,
                            line->a, line->b, line->c})
            EXPECT_TRUE(std::isfinite(value));
}

TEST_F(SplineTest, LengthsTheRingCannotHoldEndTheWalkWithoutLines)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A float distance stepped by 10.5 stops growing long before 1e30.
    const std::vector<std::vector<plat::Vector3>> shapes = {
        {{0, 0, 0}, {1e30f, 0, 0}},
        {{0, 0, 0}, {inf, 0, 0}},
        {{0, 0, 0}, {nan, 0, 0}},
        {{0, 0, 0}, {10.5f * (CPSpline::kMaxLines + 1), 0, 0}},
    };
    // The last shape is one line longer than kMaxLines allows. It gives no lines at all rather
    // than a ring cut off at the limit.
    for (const auto& shape : shapes)
        for (bool closed : {false, true})
            EXPECT_TRUE(files.Load(shape, closed)->GetLines().empty());
}

TEST_F(SplineTest, LongestRingKeepsItsPreviewIndicesInSixteenBits)
{
    // Exactly kMaxLines steps, the longest length that is still accepted.
    const float length = 10.5f * CPSpline::kMaxLines;
    auto path = files.Load({{0, 0, 0}, {length, 0, 0}}, true);
    ASSERT_EQ(path->GetLines().size(), static_cast<size_t>(CPSpline::kMaxLines));
    const auto* preview = dynamic_cast<CPRenderObject*>(path->GetDrawable().Get());
    ASSERT_NE(preview, nullptr);
    const auto& indices = preview->GetIndices();
    ASSERT_EQ(indices.size(), preview->GetSourceVertices().size());
    // At three indices a line the highest is 3 * kMaxLines - 1, which must not pass 65535. A
    // wrapped index would read 0 at place 65536 and fail here, so raising kMaxLines is bound by
    // this.
    for (size_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(indices[i], i);
}

TEST_F(SplineTest, ShortStreamsLeaveAnEmptyPathAndTheReaderAtTheEnd)
{
    // An intact stream, from which the damaged ones are cut or altered.
    const std::vector<uint8_t> good =
        PathFiles::Bytes({PathFiles::Polyline({{0, 0, 0}, {40, 0, 0}, {40, 40, 0}}, true)});
    // Cut inside the header, inside the name, inside a segment; and a count that claims more
    // segments than the stream holds, or more than any stream could.
    std::vector<std::vector<uint8_t>> damaged = {
        {good.begin(), good.begin() + 3},
        {good.begin(), good.begin() + 8},
        {good.begin(), good.end() - 1},
    };
    std::vector<uint8_t> huge = good;
    // The count takes the four bytes from offset 4 + 6 + 4 = 14, lowest first, so its top byte is
    // at 17. With 0x7F there it exceeds two billion and is still positive as a signed 32-bit
    // number.
    huge[4 + 6 + 4 + 3] = 0x7F; // the segment count's top byte, after the name "c_path"
    damaged.push_back(huge);
    for (const auto& bytes : damaged)
    {
        auto reader = files.OpenBytes(bytes);
        CPSpline path;
        EXPECT_FALSE(path.Load(*reader));
        // The stream cut by one byte fails only in its last segment, so segments already read must
        // be dropped too.
        EXPECT_TRUE(path.GetSegments().empty());
        EXPECT_TRUE(path.GetLines().empty());
        // After a failure the reader is moved to the end, so a later load cannot start in the
        // middle of a broken record.
        EXPECT_TRUE(reader->IsAtEnd());
    }
}

namespace
{
// An anticlockwise rectangle of 32 lines: 0-9 along the bottom (+x), 10-15 up the right side,
// 16-25 back along the top, 26-31 down the left side.
class NearestLineTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The sides are whole multiples of 10.5, 105 being 10 steps and 63 being 6, so the corners
        // fall on line ends and the indices above hold.
        path = files.Load(PathFiles::Rectangle(0, 0, 105, 63), true);
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on all
        // 32 lines.
        ASSERT_EQ(path->GetLines().size(), 32u);
    }
    // The path owns the line; the pointer is good only as long as the path is.
    CPLine* Line(size_t index) const { return path->GetLines().at(index).get(); }

    PathFiles files;
    std::unique_ptr<CPSpline> path;
};
} // namespace

TEST_F(NearestLineTest, FindsTheLineOnBesideAndBehindTheCurrentOne)
{
    struct Case
    {
        const char* what;
        plat::Vector3 point;
        size_t from;
        int32_t back;
        size_t nearest;  // the current line afterwards
        size_t measured; // the line whose heading and distance are answered
        // Positive to the right of the driving direction. The ring runs anticlockwise, so points
        // outside are positive and points inside negative.
        float distance;
    };
    const Case cases[] = {
        {"on the track ahead", {57.75f, 0, 9}, 0, 0, 5, 5, 0.0f},
        {"right of it", {57.75f, -4, 0}, 0, 0, 5, 5, 4.0f},
        {"left of it", {57.75f, 4, 0}, 0, 0, 5, 5, -4.0f},
        {"behind, round the corner", {0, 26.25f, 0}, 0, 0, 29, 29, 0.0f},
        {"on the top, from the right side", {47.25f, 66, 0}, 14, 0, 21, 21, 3.0f},
        {"far away keeps the line passed in", {500, 500, 0}, 3, 0, 3, 3, -500.0f},
        {"two lines back wraps the ring", {15.75f, 0, 0}, 0, 2, 1, 31, -15.75f},
        {"a negative count looks back at nothing", {15.75f, 0, 0}, 0, -1, 1, 1, 0.0f},
        {"a whole lap back is the line itself", {15.75f, 0, 0}, 0, 32, 1, 1, 0.0f},
        {"ends exactly half a side away are near", {57.75f, -20, 0}, 0, 0, 5, 5, 20.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CPLine* current = Line(c.from);
        float side = 20.0f;
        const float heading = path->FindNearestLine(c.point, side, c.back, current);
        EXPECT_EQ(current, Line(c.nearest));
        EXPECT_EQ(path->GetCurrentLine(), Line(c.nearest));
        // The answer is the heading stored in the measured line, so an exact comparison works.
        EXPECT_EQ(heading, Line(c.measured)->heading);
        EXPECT_NEAR(side, c.distance, kTolerance);
    }
}

TEST_F(NearestLineTest, NullCurrentLineStartsFromTheFirst)
{
    CPLine* current = nullptr;
    float side = 20.0f;
    EXPECT_NEAR(path->FindNearestLine({99.75f, 1, 0}, side, 0, current), kPi, 1e-6f);
    EXPECT_EQ(current, Line(9));
    EXPECT_NEAR(side, -1.0f, kTolerance);
}

TEST_F(NearestLineTest, FollowsACarRoundTheWholeRing)
{
    // Driving round twice, a little right of the centre line, the cursor moves line by line.
    CPLine* current = path->GetFirstLine();
    for (int lap = 0; lap < 2; ++lap)
        for (size_t i = 0; i < 32; ++i)
        {
            const CPLine& line = *Line(i);
            const plat::Vector3 along = plat::Vec3Normalize(line.end - line.start);
            const plat::Vector3 point = line.centre + plat::Vector3{along.y, -along.x, 0} * 2.0f;
            // Set anew for every point, because the call replaces the reach with a distance.
            float side = 40.0f;
            const float heading = path->FindNearestLine(point, side, 1, current);
            // The cursor carries over to the next point, so the first wrong step ends the test.
            ASSERT_EQ(current, &line);
            // With one line back the heading is that of the line before, which differs from the
            // current one just after a corner.
            EXPECT_EQ(heading, line.previous->heading);
        }
}

TEST_F(SplineTest, SnapsItsLinesToASlopedGround)
{
    // Ground vertices every 10.5 units from -63, rising 0.1 a unit in x. A height is the
    // height of the grid vertex nearest in space.
    cartest::GroundMesh ground(12, 10.5f, -63.0f);
    // The slope must be in the vertices before the ground grid is built from them.
    for (CPVertex& v : ground.vertices)
        v.position.z = 0.1f * v.position.x;
    CPPhysicWorld world;
    world.BuildGroundGrid(ground.vertices.data(), int32_t(ground.vertices.size()),
                          ground.indices.data(), int32_t(ground.indices.size()),
                          plat::Matrix::Identity());
    // The world is reached through a global pointer, so it must be set before SnapToGround runs.
    SetPhysicWorld(&world);

    auto path = files.Load({{-52.5f, 0, 7}, {52.5f, 0, 7}}, false);
    path->SnapToGround();
    // The pointer refers to a local object and has to be cleared before it goes. This comes ahead
    // of the ASSERT, which could leave the test early.
    SetPhysicWorld(nullptr);
    // The path starts at height 7, away from the ground under it, so the heights below can come
    // only from the snap.
    ASSERT_EQ(path->GetLines().size(), 10u);
    for (const auto& line : path->GetLines())
    {
        // Start and end stand on vertices; a centre lies halfway between two, and the lower
        // of them is the nearer in space.
        EXPECT_NEAR(line->start.z, 0.1f * line->start.x, 1e-4f);
        EXPECT_NEAR(line->end.z, 0.1f * line->end.x, 1e-4f);
        // Of the two heights the centre takes the one closer to zero: a line from 10.5 to 21 gets
        // 1.05, and one from -21 to -10.5 gets -1.05.
        const float nearer =
            std::fabs(line->start.x) < std::fabs(line->end.x) ? line->start.x : line->end.x;
        EXPECT_NEAR(line->centre.z, 0.1f * nearer, 1e-4f);
    }
}
