#pragma once

#include "platform/gfx/math/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

// A window line of an interface file: "name x,y,w,h,u,v,du,dv[,visible[,placement]]".
// An empty `visible` leaves both optional fields out; a placement alone writes "true" first.
struct CPInterfaceRect
{
    std::string name;
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    float du = 0.0f;
    float dv = 0.0f;
    std::string visible;
    std::string placement;
};

// Writes interface files ("Data\Interface\<name>1024.int"): the owner, the texture and its
// size, the light line, then the elements in the order they are added.
class CPInterfaceWriter
{
  public:
    CPInterfaceWriter(const std::string& owner, const std::string& texture, float textureWidth,
                      float textureHeight);

    void SetLight(const plat::Vector3& direction, const plat::Vector3& colour);
    void SetSmooth(bool value) { smooth = value; }

    void AddWindow(const CPInterfaceRect& window);
    void AddButton(const CPInterfaceRect& normal, const CPInterfaceRect& over,
                   const CPInterfaceRect& pressed);
    // "textedit": position, font, limit, and optionally an anchor and an initial text.
    void AddTextField(const std::string& name, float x, float y, const std::string& font,
                      int32_t limit, const std::string& anchor = {},
                      const std::string& initialText = {});
    // "text": font, position, the game data's text key, optionally an anchor.
    void AddStaticText(const std::string& name, const std::string& font, float x, float y,
                       const std::string& key, const std::string& anchor = {});
    // Any line as it stands (comments, unknown keywords, broken lines for tests).
    void AddRawLine(const std::string& line);

    std::string GetText() const;
    // Writes the text to a game file name; false when it could not be written.
    bool Save(const std::string& fileName) const;

  private:
    static std::string RectLine(const CPInterfaceRect& rect);

    std::string owner;
    std::string textureLine;
    std::string lightLine = "light,off,0,0,0,0,0,0";
    bool smooth = false;
    std::vector<std::string> lines;
};

// Numbers as the interface files hold them: shortest round-trip text, any locale.
std::string InterfaceNumber(float value);
