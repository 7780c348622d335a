/*
 * Plays nothing: PlayClip copies each request and its restart flag into two lists that grow
 * together, so the same index in both describes one call, in the order the calls came.
 */
#pragma once

#include "core/PClipRequest.h"
#include "core/PDrawable.h"
#include "core/PObject.h"

#include <string>
#include <vector>

// An animated mesh that keeps every clip request it is handed.
struct ClipRecorder : IPObject, IPDrawable
{
    int32_t GetByteSize() const override { return 4; }
    std::string GetTypeName() const override { return "ClipRecorder"; }
    CPRef CloneFor(CPGameObject*) const override { return CPRef(); }
    void PlayClip(const CPClipRequest& request, bool restart) override
    {
        requests.push_back(request);
        restarts.push_back(restart);
    }

    std::vector<CPClipRequest> requests;
    std::vector<bool> restarts;
};
