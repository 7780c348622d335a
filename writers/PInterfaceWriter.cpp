/*
 * Gathers the parts of an interface file and joins them into text on request. The constructor
 * fixes the owner and texture lines, SetLight and SetSmooth shape the third line, and the Add
 * methods append to one shared list. Those settings may therefore be made at any time before
 * GetText, while the order of the Add calls is the order in the file. Save writes what GetText
 * returns.
 */
#include "writers/PInterfaceWriter.h"

#include "core/PFileWriter.h"
#include "platform/Result.h"

#include <charconv>

std::string InterfaceNumber(float value)
{
    char buffer[64];
    // to_chars adds no terminating zero, so the string is cut at the returned end. 1024 becomes
    // "1024" and 0.5 becomes "0.5", with a point in any locale, which matters because commas
    // separate the fields.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

CPInterfaceWriter::CPInterfaceWriter(const std::string& owner, const std::string& texture,
                                     float textureWidth, float textureHeight)
    : owner(owner), textureLine(texture + "," + InterfaceNumber(textureWidth) + "," +
                                InterfaceNumber(textureHeight))
{
}

// Builds the whole line anew, so a later call replaces an earlier one. Without a call the line
// stays at its "light,off" default.
void CPInterfaceWriter::SetLight(const plat::Vector3& direction, const plat::Vector3& colour)
{
    lightLine = "light,on";
    for (float value : {direction.x, direction.y, direction.z, colour.x, colour.y, colour.z})
        lightLine += "," + InterfaceNumber(value);
}

std::string CPInterfaceWriter::RectLine(const CPInterfaceRect& rect)
{
    std::string line = rect.name + " ";
    const float numbers[] = {rect.x, rect.y, rect.w, rect.h, rect.u, rect.v, rect.du, rect.dv};
    for (size_t i = 0; i < std::size(numbers); ++i)
        line += (i ? "," : "") + InterfaceNumber(numbers[i]);
    // Fields are known by position alone, so a placement needs something in the `visible` place
    // before it.
    if (!rect.visible.empty() || !rect.placement.empty())
        line += "," + (rect.visible.empty() ? std::string("true") : rect.visible);
    if (!rect.placement.empty())
        line += "," + rect.placement;
    return line;
}

void CPInterfaceWriter::AddWindow(const CPInterfaceRect& window)
{
    lines.push_back("window");
    lines.push_back(RectLine(window));
}

// One keyword line, then three rect lines whose order tells the looks apart.
void CPInterfaceWriter::AddButton(const CPInterfaceRect& normal, const CPInterfaceRect& over,
                                  const CPInterfaceRect& pressed)
{
    lines.push_back("button");
    for (const CPInterfaceRect* look : {&normal, &over, &pressed})
        lines.push_back(RectLine(*look));
}

void CPInterfaceWriter::AddTextField(const std::string& name, float x, float y,
                                     const std::string& font, int32_t limit,
                                     const std::string& anchor, const std::string& initialText)
{
    std::string line = name + " " + InterfaceNumber(x) + "," + InterfaceNumber(y) + "," + font +
                       "," + std::to_string(limit);
    // An initial text without an anchor still needs the anchor's comma, which leaves an empty
    // field: "name 10,20,font,16,,Hello".
    if (!anchor.empty() || !initialText.empty())
        line += "," + anchor;
    if (!initialText.empty())
        line += "," + initialText;
    lines.push_back("textedit");
    lines.push_back(line);
}

// Here the font comes before the position, the reverse of a text field's line.
void CPInterfaceWriter::AddStaticText(const std::string& name, const std::string& font, float x,
                                      float y, const std::string& key, const std::string& anchor)
{
    std::string line =
        name + " " + font + "," + InterfaceNumber(x) + "," + InterfaceNumber(y) + "," + key;
    if (!anchor.empty())
        line += "," + anchor;
    lines.push_back("text");
    lines.push_back(line);
}

void CPInterfaceWriter::AddRawLine(const std::string& line)
{
    lines.push_back(line);
}

std::string CPInterfaceWriter::GetText() const
{
    // The smooth flag is a last field of the light line, not a line of its own.
    std::string text =
        owner + "\r\n" + textureLine + "\r\n" + lightLine + (smooth ? ",smooth" : "") + "\r\n";
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

bool CPInterfaceWriter::Save(const std::string& fileName) const
{
    CPFileWriter file(fileName);
    const std::string text = GetText();
    file.Write(text.data(), int32_t(text.size()));
    return !plat::Failed(file.Save());
}
