#pragma once

#include "Render/PAnimationCache.h"
#include "Render/PResourceLoader.h"
#include "core/PGameObject.h"
#include "fuzz/FuzzGameFolder.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The game folder of a loader fuzz target: files written by game path, and a description
// loaded with a fresh animation cache and loader whose tree is deleted again.
class LoaderFuzzFolder
{
  public:
    explicit LoaderFuzzFolder(const std::string& name) : folder(name) {}

    void Write(const std::string& relative, const uint8_t* data, size_t size) const
    {
        folder.Write(relative, data, size);
    }
    void Write(const std::string& relative, const std::string& text) const
    {
        Write(relative, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }

    static void LoadAndDrop(const std::string& description)
    {
        CPAnimationCache cache;
        SetAnimationCache(&cache);
        CPResourceLoader loader;
        // The counted root is let go of before the tree is deleted, not after.
        CPGameObject* root = loader.LoadDescription(description, 0).As<CPGameObject>();
        DeleteObjectTree(root);
        SetAnimationCache(nullptr);
    }

  private:
    FuzzGameFolder folder;
};
