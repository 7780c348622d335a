#pragma once

#include <string>
#include <vector>

namespace plat
{

struct EffectParameterDecl
{
    std::string type;
    std::string name;
    std::string semantic;
    bool shared = false;
};

struct EffectTechniqueDecl
{
    std::string name;
    int passes = 0;
};

struct EffectSource
{
    std::vector<EffectParameterDecl> parameters;
    std::vector<EffectTechniqueDecl> techniques;
};

// Reads the outline of an effect file: its global parameters (static variables, structs and
// functions are not parameters) and its techniques with their pass counts. Answers false,
// with a message, for text that cannot be compiled: empty, unbalanced, or without any
// technique.
bool ParseEffectSource(const std::string& text, EffectSource& out, std::string& error);

} // namespace plat
