#pragma once

#include "tests/Render/SceneFixture.h"

#include "core/PCommandDispatcher.h"
#include "core/PCommandReceiver.h"
#include "core/PErrorLog.h"
#include "game/PGameData.h"
#include "interface/PFont.h"
#include "interface/PFontManager.h"
#include "interface/PInterface.h"
#include "writers/PInterfaceWriter.h"

#include <memory>
#include <string>
#include <vector>

// One command as a receiver got it: the word and the parameters joined by commas.
inline std::string CommandText(const CPCommandEntry& entry)
{
    std::string text = entry.command;
    for (size_t i = 0; i < entry.parameters.size(); ++i)
        text += (i ? "," : " ") + entry.parameters[i];
    return text;
}

// Interfaces over the scene test's device, managers and render list, on a 1024 by 768
// screen, with a command dispatcher, game data, a font manager holding the font "small",
// the owner "menu_owner" and a listener of the "interface" category. Interfaces are freed
// before the managers they point at.
class InterfaceTest : public SceneTest
{
  protected:
    static constexpr float kGlyphWidth = 12.0f;
    static constexpr float kLineHeight = 16.0f;

    void SetUp() override
    {
        SceneTest::SetUp();
        cfg::screenWidth = 1024;
        cfg::screenHeight = 768;
        SetCommandDispatcher(&dispatcher);
        SetGameData(&gameData);
        CopyFixture("images/rgb3x3.tga", "Data/Textures/ui.tga");
        fonts = std::make_unique<CPFontManager>();
        fonts->AddFont("small", SmallFont());
        for (CPCommandReceiver* receiver : {&owner, &listener})
            receiver->Start();
        dispatcher.RegisterName("menu_owner", &owner);
        dispatcher.AddToCategory("interface", &listener);
        GetErrorLog()->SetSink([this](int32_t, const std::string& text)
                               { faults.push_back(text); });
    }

    void TearDown() override
    {
        GetErrorLog()->SetSink({});
        // The frame's batches hold the interfaces' quads until the frame is drawn.
        list->ClearFrame();
        DeleteAllInterfaces();
        fonts.reset();
        SetGameData(nullptr);
        SetCommandDispatcher(nullptr);
        SceneTest::TearDown();
    }

    // Every printable ASCII character 12 pixels wide in a 16 by 16 grid from code 32; the
    // rest of the 256 are missing.
    std::unique_ptr<CPFont> SmallFont()
    {
        auto font = std::make_unique<CPFont>();
        font->material =
            materials->GetMaterial(CPFontManager::kFontMaterialType, "interface.fx", {"ui.tga"});
        font->lineHeight = kLineHeight;
        for (int code = 32; code < 127; ++code)
        {
            const float u = float(code % 16) / 16.0f;
            const float v = float(code / 16) / 16.0f;
            font->glyphs[size_t(code)] = {u, v, u + 0.0625f, v + 0.0625f};
            font->widths[size_t(code)] = kGlyphWidth;
        }
        return font;
    }

    // A writer of the owner "menu_owner" on the 256 by 256 texture "ui.tga".
    static CPInterfaceWriter Writer()
    {
        return CPInterfaceWriter("menu_owner", "ui.tga", 256, 256);
    }

    CPInterface* Load(const std::string& text, const std::string& name = "menu", int32_t layer = 0)
    {
        Write("Data/Interface/" + name + "1024.int", text);
        auto* made = new CPInterface(); // freed by DeleteAllInterfaces
        made->Load(name, layer);
        return made;
    }

    // What a receiver got, in order; its queue is emptied.
    static std::vector<std::string> Taken(CPCommandReceiver& receiver)
    {
        std::vector<std::string> commands;
        while (receiver.SetNextCommand())
            commands.push_back(CommandText(*receiver.GetCurrentCommand()));
        return commands;
    }

    CPCommandDispatcher dispatcher;
    CPGameData gameData;
    std::unique_ptr<CPFontManager> fonts;
    CPCommandReceiver owner;
    CPCommandReceiver listener;
    std::vector<std::string> faults;
};
