// What the interface benchmarks stand on: a game folder of their own holding the interface
// folder, current while the set-up lives; a 1024 by 768 screen; the stand-in device with the
// render, effect, texture and material managers; interface files written and loaded there;
// and the font "small" (10 pixels a glyph, 16 a line). Each benchmark derives its scene from
// it, so its own members (interfaces, fonts, lists) go before the managers they point at.
#pragma once

#include "Render/PEffectManager.h"
#include "Render/PMaterialManager.h"
#include "Render/PRender.h"
#include "Render/PTextureManager.h"
#include "core/PSettings.h"
#include "interface/PFont.h"
#include "interface/PFontManager.h"
#include "interface/PInterface.h"
#include "platform/gfx/Device.h"
#include "writers/PInterfaceWriter.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

struct InterfaceBenchSetup
{
    // `folder` names the temporary game folder ("brelock<folder>.XXXXXX").
    explicit InterfaceBenchSetup(const std::string& folder)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("brelock" + folder + ".XXXXXX")).string();
        root = ::mkdtemp(pattern.data());
        previous = std::filesystem::current_path();
        std::filesystem::create_directories(root / "Data" / "Interface");
        std::filesystem::current_path(root);
        cfg::screenWidth = 1024;
        cfg::screenHeight = 768;
        render.SetDevice(&device);
    }

    ~InterfaceBenchSetup()
    {
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    InterfaceBenchSetup(const InterfaceBenchSetup&) = delete;
    InterfaceBenchSetup& operator=(const InterfaceBenchSetup&) = delete;

    // An interface of the owner "main" cut from a 256 by 256 "ui.tga".
    static CPInterfaceWriter Writer() { return CPInterfaceWriter("main", "ui.tga", 256, 256); }

    // Saves the interface as "Data\Interface\<name>1024.int" and loads it into the screen.
    static void Load(const CPInterfaceWriter& writer, const std::string& name, CPInterface& screen)
    {
        writer.Save(CPInterface::FilePath(name));
        screen.Load(name, 0);
    }

    void AddSmallFont(CPFontManager& fonts)
    {
        auto font = std::make_unique<CPFont>();
        font->material = materials.GetMaterial(CPFontManager::kFontMaterialType, "f.fx", {"f.tga"});
        font->lineHeight = 16.0f;
        font->widths.fill(10.0f);
        fonts.AddFont("small", std::move(font));
    }

    std::filesystem::path root;
    std::filesystem::path previous;
    plat::Device device;
    CPRender render;
    CPEffectManager effects;
    CPTextureManager textures;
    CPMaterialManager materials;
};
