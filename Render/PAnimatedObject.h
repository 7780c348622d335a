#pragma once

#include "Render/PAnimation.h"
#include "Render/PRenderable.h"
#include "Render/PVertexEffect.h"
#include "core/PDrawable.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CPGameObject;

// The renderable of an animated mesh: named vertex clips, one of which plays. The frame
// is chosen from the total time when the render list asks for the geometry, so playback
// needs no process; loops are counted there, and the notify target hears when the loop
// limit or the report frame is reached ("animation_stopped", "animation_report").
class CPAnimatedObject : public IPRenderable, public IPDrawable
{
  public:
    CPAnimatedObject() { clips.reserve(100); }

    int32_t GetByteSize() const override { return 104; }
    std::string GetTypeName() const override { return "CPAnimatedObject"; }

    bool IsStatic() const override { return false; }
    void SetStatic(bool) override {}
    int32_t GetVertexCount() const override;
    int32_t GetIndexCount() const override;
    void FillGeometry(CPVertex* vertices, uint16_t* indices, uint16_t baseIndex,
                      int32_t flag) override;
    void CopyIndices(uint16_t*, int32_t, uint16_t&, uint16_t&) override {}
    CPRef GetMaterial() const override { return material; }

    virtual void CopyFrom(CPRef source);

    // Files a clip under a name; the first clip becomes the current one.
    void AddAnimation(const std::string& name, CPRef clip);
    void AddVertexEffect(std::unique_ptr<IPVertexEffect> effect);

    // IPDrawable: the game object's side.
    void SetOwner(CPGameObject* value) override { owner = value; }
    void SetMaterial(const CPRef& value) override { material = value; }
    CPRef CloneFor(CPGameObject* newOwner) const override;
    void PlayClip(const CPClipRequest& request, bool restart) override;

    CPGameObject* GetOwner() const { return owner; }
    const std::string& GetAnimationName() const { return animationName; }
    CPAnimation* GetClip() const { return clip.As<CPAnimation>(); }
    CPAnimation* FindClip(const std::string& name) const;
    size_t GetClipCount() const { return clips.size(); }
    bool IsStopped() const { return stopped; }
    int32_t GetLoopCount() const { return loopCount; }
    bool HasVertexEffects() const { return !vertexEffects.empty(); }
    // The frame on screen, or -1 before the first fill.
    int32_t GetShownFrame() const { return currentFrame ? currentFrame->frameNumber : -1; }

  private:
    using Frame = CPAnimation::Frame;

    // The frame the total time selects, or null when the clip cannot be played.
    const Frame* SelectFrame() const;
    // The frame the next fill draws.
    const Frame* FrameToDraw() const;
    // Counts loops and raises the events; answers the frame to draw.
    const Frame* Advance();
    void Notify(const char* command) const;
    void WriteVertices(CPVertex* destination, const Frame& frame, int32_t count) const;
    void WriteIndices(uint16_t* destination, const Frame& frame, int32_t count,
                      int32_t vertexCount, uint16_t baseIndex) const;

    CPGameObject* owner = nullptr;
    CPRef material;
    std::unordered_map<std::string, CPRef> clips;
    CPRef clip;
    double startTime = 0.0;
    int32_t loopLimit = 0;
    int32_t loopCount = 0;
    int32_t reportedFrame = -1;
    int32_t reportFrame = -1;
    float speed = 1.0f;
    CPRef notifyTarget;
    const Frame* currentFrame = nullptr;
    bool stopped = false;
    std::string animationName;
    std::vector<std::unique_ptr<IPVertexEffect>> vertexEffects;
    // Bumped by every clip start, so a fill can tell that the owner chained a new clip.
    uint32_t playSerial = 0;
    // What the render list reserved for the next fill (-1: nothing asked).
    mutable int32_t reservedVertices = -1;
    mutable int32_t reservedIndices = -1;
};
