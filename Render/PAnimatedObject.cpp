/*
 * Plays animation clips and writes the current frame's triangles, in world space, into buffers the
 * caller supplies. GetVertexCount and GetIndexCount come first: they pick a frame from the clock
 * and remember its sizes. FillGeometry then advances the playback, writes within those sizes and
 * clears them. Advance notices finished loops and tells the notify target and the owner, which may
 * start another clip from inside those calls. Frames are pointed to inside their clip, not copied.
 */
#include "Render/PAnimatedObject.h"

#include "core/PCommandDispatcher.h"
#include "core/PGameObject.h"
#include "core/PObjectList.h"
#include "core/PTime.h"

#include <algorithm>
#include <cmath>

namespace
{
// The sign of the upper 3x3 determinant shows whether the matrix flips handedness: scaling by (-1,
// 1, 1) gives -1 and answers true, while (-1, -1, 1) gives 1 and answers false.
bool IsMirrored(const plat::Matrix& m)
{
    const float det = m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1]) -
                      m.m[0][1] * (m.m[1][0] * m.m[2][2] - m.m[1][2] * m.m[2][0]) +
                      m.m[0][2] * (m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0]);
    return det < 0.0f;
}
} // namespace

CPAnimation* CPAnimatedObject::FindClip(const std::string& name) const
{
    auto found = clips.find(name);
    return found == clips.end() ? nullptr : found->second.As<CPAnimation>();
}

void CPAnimatedObject::AddAnimation(const std::string& name, CPRef newClip)
{
    // Other objects are refused here, so that what the map holds can be used as a clip.
    if (!dynamic_cast<CPAnimation*>(newClip.Get()))
        return;
    clips[name] = newClip;
    if (!clip.IsValid())
    {
        clip = newClip;
        stopped = false;
    }
}

void CPAnimatedObject::AddVertexEffect(std::unique_ptr<IPVertexEffect> effect)
{
    if (effect)
        vertexEffects.push_back(std::move(effect));
}

void CPAnimatedObject::PlayClip(const CPClipRequest& request, bool restart)
{
    CPAnimation* named = FindClip(request.name);
    // Asking for the clip already under way changes nothing unless restart is set, so a caller may
    // repeat its request without rewinding it. Advance clears the name when a clip ends, which
    // lets the same clip be asked for again.
    if (!named || (!restart && request.name == animationName))
        return;
    animationName = request.name;
    clip = named;
    // A positive offset puts the start in the future; at a positive speed SelectFrame holds the
    // first frame until then.
    startTime = TotalTime + request.startOffset;
    loopCount = 0;
    loopLimit = request.loopLimit;
    // -1 stands for no report sent yet in this loop.
    reportedFrame = -1;
    reportFrame = request.reportFrame;
    speed = request.speed;
    // A frame kept from the old clip could have a higher number than the new clip's first one, and
    // Advance would take that for a finished loop.
    currentFrame = nullptr;
    notifyTarget = request.notifyTarget;
    stopped = false;
    // Lets Advance see that a clip was started during its own callbacks.
    ++playSerial;
    for (const auto& effect : vertexEffects)
        effect->Reset();
}

void CPAnimatedObject::CopyFrom(CPRef sourceRef)
{
    const auto* source = dynamic_cast<const CPAnimatedObject*>(sourceRef.Get());
    // Copying an object onto itself would clear its vertex effects before they could be cloned.
    if (!source || source == this)
        return;
    clips = source->clips;
    clip = source->clip;
    startTime = source->startTime;
    loopLimit = source->loopLimit;
    loopCount = source->loopCount;
    reportedFrame = source->reportedFrame;
    reportFrame = source->reportFrame;
    speed = source->speed;
    notifyTarget = source->notifyTarget;
    // Points into the clip that both objects now refer to.
    currentFrame = source->currentFrame;
    stopped = source->stopped;
    animationName = source->animationName;
    material = source->material;
    // Each object owns its effects, so they are cloned and not shared.
    vertexEffects.clear();
    for (const auto& effect : source->vertexEffects)
        vertexEffects.push_back(effect->Clone());
}

CPRef CPAnimatedObject::CloneFor(CPGameObject* newOwner) const
{
    auto* copy = new CPAnimatedObject;
    // The cast only serves to build the reference; CopyFrom reads the source through a const
    // pointer.
    copy->CopyFrom(CPRef(const_cast<CPAnimatedObject*>(this)));
    // CopyFrom leaves the owner alone, so it is set separately.
    copy->owner = newOwner;
    return copy;
}

const CPAnimatedObject::Frame* CPAnimatedObject::SelectFrame() const
{
    const CPAnimation* current = clip.As<CPAnimation>();
    if (!current || !current->IsPlayable())
        return nullptr;
    const double duration = current->GetDuration();
    double t = (TotalTime - startTime) * speed;
    // A NaN or an infinite time would survive the steps below and reach the integer conversion,
    // which is undefined for it.
    if (!std::isfinite(t))
        t = 0.0;
    // Whole loops drop out; a time at the very end of a loop stays on the last frame.
    if (t > duration)
    {
        // With a duration of 2, a time of 5 becomes 1, while a time of 4 leaves 0 and is put back
        // to 2.
        t = std::fmod(t, duration);
        if (t == 0.0)
            t = duration;
    }
    const int32_t count = current->GetFrameCount();
    // The quotient is limited before the cast, because a double outside the integer's range cannot
    // be converted; the outer clamp then makes it a valid index. With 10 frames of 0.1 each, t =
    // 0.35 selects frame 3.
    const int32_t k = std::clamp(static_cast<int32_t>(std::clamp(
                                     t / current->GetFrameTime(), -1.0, double(count))),
                                 0, count - 1);
    return &current->GetFrames()[static_cast<size_t>(k)];
}

const CPAnimatedObject::Frame* CPAnimatedObject::FrameToDraw() const
{
    // A stopped clip holds the frame Advance left it on, whatever the clock says.
    return stopped ? currentFrame : SelectFrame();
}

int32_t CPAnimatedObject::GetVertexCount() const
{
    const Frame* frame = FrameToDraw();
    // Remembered for FillGeometry, which takes it as the room it may write to.
    reservedVertices = frame ? static_cast<int32_t>(frame->vertices.size()) : 0;
    return reservedVertices;
}

int32_t CPAnimatedObject::GetIndexCount() const
{
    const Frame* frame = FrameToDraw();
    reservedIndices = frame ? static_cast<int32_t>(frame->indices.size()) : 0;
    return reservedIndices;
}

void CPAnimatedObject::Notify(const char* command) const
{
    if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
        dispatcher->SendToObject(notifyTarget, command, ObjectToText(notifyTarget.Get()));
}

const CPAnimatedObject::Frame* CPAnimatedObject::Advance()
{
    if (stopped)
        return currentFrame;
    const Frame* selected = SelectFrame();
    if (!selected)
        return nullptr;

    // A frame number that goes backwards means the clip has wrapped: from frame 9 to frame 1
    // counts as one loop. A single call adds at most one.
    if (currentFrame && currentFrame->frameNumber > selected->frameNumber)
    {
        // Allows the report to be sent again in the new loop.
        reportedFrame = -1;
        ++loopCount;
        if (loopLimit > 0 && loopCount >= loopLimit)
        {
            const auto& frames = clip.As<CPAnimation>()->GetFrames();
            stopped = true;
            // The clip comes to rest on its last frame but one, index 8 of 10.
            currentFrame = &frames[frames.size() >= 2 ? frames.size() - 2 : 0];
            // The calls below may reach PlayClip, which raises playSerial and clears stopped. An
            // unchanged value afterwards means that no new clip was started.
            const uint32_t serial = playSerial;
            Notify("animation_stopped");
            if (owner)
                owner->EndActionAnimation();
            // A clip the owner chained keeps its name: clearing it would leave a playing clip
            // nameless, and the same clip asked for again would start over.
            if (playSerial == serial)
                animationName.clear();
        }
    }
    // Also when the owner chained another clip: this call still draws (and reports against)
    // the frame selected before, whose counts are the ones reserved.
    if (!stopped && selected)
        currentFrame = selected;
    if (!currentFrame)
        return nullptr;

    // The selected frame is what the report is measured against, also in the call that
    // reaches the loop limit and holds another frame.
    if (selected && reportFrame >= 0 && reportedFrame < 0 && selected->frameNumber >= reportFrame)
    {
        // Set before the calls below: a clip started from them puts it back to -1, and a later
        // write here would suppress that clip's own report.
        reportedFrame = selected->frameNumber;
        Notify("animation_report");
        if (owner)
            owner->RunAttackStep();
    }
    return currentFrame;
}

void CPAnimatedObject::WriteVertices(CPVertex* destination, const Frame& frame,
                                     int32_t count) const
{
    const plat::Matrix world = owner ? owner->GetWorldMatrix() : plat::Matrix::Identity();
    const CPVertex* source = frame.vertices.data();
    for (int32_t i = 0; i < count; ++i)
    {
        const CPVertex& v = source[i];
        CPVertex& out = destination[i];
        const plat::Vector3& p = v.position;
        // Points are row vectors, so the translation stands in the matrix's fourth row.
        out.position = {p.x * world.m[0][0] + p.y * world.m[1][0] + p.z * world.m[2][0] + world.m[3][0],
                        p.x * world.m[0][1] + p.y * world.m[1][1] + p.z * world.m[2][1] + world.m[3][1],
                        p.x * world.m[0][2] + p.y * world.m[1][2] + p.z * world.m[2][2] + world.m[3][2]};
        const plat::Vector3& n = v.normal;
        // Normals take no translation. They are not normalised again, so a scaling world matrix
        // also changes their length.
        out.normal = {n.x * world.m[0][0] + n.y * world.m[1][0] + n.z * world.m[2][0],
                      n.x * world.m[0][1] + n.y * world.m[1][1] + n.z * world.m[2][1],
                      n.x * world.m[0][2] + n.y * world.m[1][2] + n.z * world.m[2][2]};
        out.diffuse = v.diffuse;
        out.specular = v.specular;
        out.uv0 = v.uv0;
        out.uv1 = v.uv1;
    }
}

void CPAnimatedObject::WriteIndices(uint16_t* destination, const Frame& frame, int32_t count,
                                    int32_t vertexCount, uint16_t baseIndex) const
{
    const bool mirrored = owner && IsMirrored(owner->GetWorldMatrix());
    const uint16_t* source = frame.indices.data();
    // Only whole triangles turn round; a trailing part of one is written as stored.
    const int32_t whole = count - count % 3;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t from = i;
        // The second and third index of each triangle trade places: 0, 1, 2 is written as 0, 2, 1.
        // This undoes the change of winding that a mirroring matrix causes.
        if (mirrored && i < whole && i % 3 != 0)
            from = i % 3 == 1 ? i + 1 : i - 1;
        const uint16_t index = source[from];
        // An index past the vertices written would reach into another object's geometry.
        destination[i] = static_cast<uint16_t>(baseIndex + (index < vertexCount ? index : 0));
    }
}

void CPAnimatedObject::FillGeometry(CPVertex* vertices, uint16_t* indices, uint16_t baseIndex,
                                    int32_t flag)
{
    const int32_t vertexRoom = reservedVertices;
    const int32_t indexRoom = reservedIndices;
    // The sizes hold for one fill only. -1 means that nothing was reserved, in which case the
    // whole frame is written.
    reservedVertices = reservedIndices = -1;

    const Frame* frame = Advance();
    if (!frame)
        return;
    // The frame drawn may differ from the one whose counts were reserved (the loop limit
    // was reached, or the owner chained a clip): never write past what was reserved.
    const int32_t frameVertices = static_cast<int32_t>(frame->vertices.size());
    const int32_t frameIndices = static_cast<int32_t>(frame->indices.size());
    const int32_t vertexCount = vertexRoom < 0 ? frameVertices : std::min(vertexRoom, frameVertices);
    const int32_t indexCount = indexRoom < 0 ? frameIndices : std::min(indexRoom, frameIndices);

    WriteVertices(vertices, *frame, vertexCount);
    // The effects work in place on world-space vertices and in list order, each on the result of
    // the one before.
    for (const auto& effect : vertexEffects)
        effect->Apply(vertices, vertices, vertexCount);
    WriteIndices(indices, *frame, indexCount, vertexCount, baseIndex);
    // Reserved room the frame does not fill becomes degenerate triangles.
    std::fill(vertices + vertexCount, vertices + std::max(vertexRoom, vertexCount), CPVertex{});
    // With 36 indices reserved and 30 written, the last 6 all become baseIndex, which makes two
    // triangles without area.
    std::fill(indices + indexCount, indices + std::max(indexRoom, indexCount), baseIndex);
}
