/*
 * Runs each render test in a temporary folder, with a device and managers made afresh. SetUp makes
 * the folder current before the managers exist, so relative paths resolve to what Write and
 * CopyFixture put there. TearDown works backwards: resources, managers, renderer, then the folder.
 * Settings are reset at both ends, so that a change does not leak into the next test.
 */
#pragma once

#include "Render/PEffect.h"
#include "Render/PEffectManager.h"
#include "Render/PMaterialManager.h"
#include "Render/PRender.h"
#include "Render/PTexture.h"
#include "Render/PTextureBlock.h"
#include "Render/PTextureManager.h"
#include "core/PSettings.h"
#include "platform/gfx/Device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// A game folder of its own for a render test, made current while the test runs, with the
// device, the render manager and the three resource managers the way a driver makes them.
class RenderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        cfg::ResetToDefaults();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brelockrender.XXXXXX").string();
        // mkdtemp fills in the X's in place, so the pattern must be writable and holds the real
        // path afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(root);
        render = std::make_unique<CPRender>();
        render->SetDevice(&device);
        render->maxAnisotropy = 16;
        effects = std::make_unique<CPEffectManager>();
        textures = std::make_unique<CPTextureManager>();
        materials = std::make_unique<CPMaterialManager>();
    }

    void TearDown() override
    {
        DeleteResources();
        materials.reset();
        textures.reset();
        effects.reset();
        render.reset();
        // Step out of the folder before it is removed, or the process would be left in a deleted
        // directory.
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        cfg::ResetToDefaults();
    }

    // Release frees nothing, so the test deletes what the managers handed out, users first.
    void DeleteResources()
    {
        std::vector<IPObject*> made;
        for (const CPRef& material : materials->GetMaterials())
            made.push_back(material.Get());
        // The old manager goes with its list before the materials do, which is why the pointers
        // were copied out first.
        materials = std::make_unique<CPMaterialManager>();
        for (IPObject* material : made)
            delete material;
        // Each pass reads the front again: these loops end only because a deleted resource takes
        // itself out of its manager's container.
        while (!textures->GetBlocks().empty())
            delete textures->GetBlocks().front();
        while (!textures->GetCache().empty())
            delete textures->GetCache().begin()->second;
        while (!effects->GetCache().empty())
            delete effects->GetCache().begin()->second;
    }

    void Write(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::string Fixture(const std::string& relative)
    {
        // A file that cannot be opened gives an empty string, not a failure.
        std::ifstream in(std::string(BRELOCK_FIXTURES) + "/render/" + relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void CopyFixture(const std::string& fixture, const std::string& relative) const
    {
        Write(relative, Fixture(fixture));
    }

    std::filesystem::path root;
    std::filesystem::path previous;
    // Declared before the renderer, which is given its address, so it is destroyed after it.
    plat::Device device;
    std::unique_ptr<CPRender> render;
    std::unique_ptr<CPEffectManager> effects;
    std::unique_ptr<CPTextureManager> textures;
    std::unique_ptr<CPMaterialManager> materials;
};
