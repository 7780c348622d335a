/*
 * Reads the outline of an effect in two steps. Tokenize cuts the text into words, numbers, strings
 * and single symbols, dropping comments and preprocessor lines; Parser then walks the tokens once
 * and collects parameters and techniques. The first token of a top-level item picks the rule that
 * reads it, and a rule that succeeds leaves `pos` just past the item. Function bodies and
 * initialiser groups are skipped by matching brackets, without checking their contents. The first
 * failure ends the parse with a message, and whatever was collected before it stays in the output.
 */
#include "platform/gfx/EffectSource.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace plat
{

namespace
{

bool IsIdentStart(char c)
{
    // The cast matters for bytes above 127: where char is signed they would be negative, which
    // isalpha does not accept.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIdentChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool Tokenize(const std::string& text, std::vector<std::string>& tokens, std::string& error)
{
    size_t i = 0;
    const size_t n = text.size();
    // Stays true across leading blanks, so an indented "#" still starts a preprocessor line; once
    // other text has been seen on the line, "#" is an ordinary symbol.
    bool lineStart = true;
    while (i < n)
    {
        const char c = text[i];
        if (c == '\n')
        {
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c)))
        {
            ++i;
            continue;
        }
        if (lineStart && c == '#')
        {
            // Preprocessor lines carry no parameters or techniques of their own.
            while (i < n && text[i] != '\n')
                ++i;
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < n && text[i + 1] == '/')
        {
            while (i < n && text[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*')
        {
            const size_t end = text.find("*/", i + 2);
            if (end == std::string::npos)
            {
                error = "unterminated comment";
                return false;
            }
            i = end + 2;
            continue;
        }
        if (c == '"')
        {
            const size_t end = text.find('"', i + 1);
            if (end == std::string::npos)
            {
                error = "unterminated string";
                return false;
            }
            // The quotes stay in the token, so a string such as "}" or "pass" can't be mistaken
            // for the bare bracket or keyword.
            tokens.push_back(text.substr(i, end + 1 - i));
            i = end + 1;
            continue;
        }
        if (IsIdentStart(c))
        {
            size_t end = i + 1;
            while (end < n && IsIdentChar(text[end]))
                ++end;
            tokens.push_back(text.substr(i, end - i));
            i = end;
            continue;
        }
        // Takes suffixes and hex digits along, so 1.0f and 0x1F are one token each. The values are
        // not interpreted.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.')
        {
            size_t end = i + 1;
            while (end < n && (IsIdentChar(text[end]) || text[end] == '.'))
                ++end;
            tokens.push_back(text.substr(i, end - i));
            i = end;
            continue;
        }
        tokens.push_back(std::string(1, c));
        ++i;
    }
    return true;
}

bool IsIdentifier(const std::string& token)
{
    return !token.empty() && IsIdentStart(token[0]);
}

bool IsTechniqueKeyword(const std::string& token)
{
    return token == "technique" || token == "technique9" || token == "technique10" ||
           token == "technique11";
}

bool IsModifier(const std::string& token)
{
    static const char* const modifiers[] = {"uniform",   "extern",       "shared",
                                            "static",    "const",        "volatile",
                                            "row_major", "column_major", "precise"};
    return std::any_of(std::begin(modifiers), std::end(modifiers),
                       [&](const char* m) { return token == m; });
}

class Parser
{
  public:
    // Both arguments are held by reference and must outlive the parser.
    Parser(const std::vector<std::string>& tokens, EffectSource& out) : t(tokens), out(out) {}

    bool Run(std::string& error)
    {
        // This ends because each successful rule consumes at least one token.
        while (pos < t.size())
        {
            bool ok = true;
            if (t[pos] == ";")
                ++pos;
            else if (IsTechniqueKeyword(t[pos]))
                ok = Technique();
            else if (t[pos] == "struct")
                ok = Struct();
            else
                ok = Statement();
            if (!ok)
            {
                // The number is the index of the token where the rule stopped, not a line of the
                // text.
                error = "syntax error near token " + std::to_string(pos);
                return false;
            }
        }
        return true;
    }

  private:
    // Moves past the bracket that closes the one at pos. False when it never closes.
    bool SkipGroup(const std::string& open, const std::string& close)
    {
        // Only the given pair is counted. On "{ { } }" the depth runs 1, 2, 1, 0, and `pos` ends
        // after the last bracket.
        int depth = 0;
        for (; pos < t.size(); ++pos)
        {
            if (t[pos] == open)
                ++depth;
            else if (t[pos] == close && --depth == 0)
            {
                ++pos;
                return true;
            }
        }
        return false;
    }

    bool Technique()
    {
        ++pos;
        EffectTechniqueDecl technique;
        // The name is optional; an unnamed technique is recorded with an empty one.
        if (pos < t.size() && IsIdentifier(t[pos]))
            technique.name = t[pos++];
        if (pos < t.size() && t[pos] == "<" && !SkipGroup("<", ">"))
            return false;
        if (pos >= t.size() || t[pos] != "{")
            return false;
        // Only "pass" directly inside the technique counts. For "technique T { pass P0 { } pass P1
        // { } }" both words stand at depth 1, giving two passes, while the contents of a pass are
        // at depth 2.
        int depth = 0;
        for (; pos < t.size(); ++pos)
        {
            if (t[pos] == "{")
                ++depth;
            else if (t[pos] == "}" && --depth == 0)
                break;
            else if (depth == 1 && t[pos] == "pass")
                ++technique.passes;
        }
        if (pos >= t.size())
            return false;
        ++pos;
        out.techniques.push_back(technique);
        return true;
    }

    bool Struct()
    {
        while (pos < t.size() && t[pos] != "{")
            ++pos;
        if (!SkipGroup("{", "}"))
            return false;
        // Variables declared between the closing brace and the ";" are skipped with the struct and
        // make no parameter.
        while (pos < t.size() && t[pos] != ";")
            ++pos;
        if (pos >= t.size())
            return false;
        ++pos;
        return true;
    }

    // A global declaration up to its ";", or a function up to its closing brace.
    bool Statement()
    {
        // `head` gathers the modifiers, type and name until something that follows the name closes
        // it. "float4x4 World : WORLD;" gives the head float4x4, World and the semantic WORLD.
        std::vector<std::string> head;
        bool headDone = false;
        bool sawAssign = false;
        bool sawParen = false;
        std::string semantic;
        bool wantSemantic = false;
        while (pos < t.size())
        {
            const std::string& token = t[pos];
            if (token == ";")
            {
                ++pos;
                Declare(head, semantic);
                return true;
            }
            // A parenthesis after "=" belongs to an initialiser, as in "float4 c = float4(1, 0, 0,
            // 1);", and must not make the declaration look like a function.
            if (token == "(" && !sawAssign)
                sawParen = true;
            if (token == "{" && sawParen && !sawAssign)
                return SkipGroup("{", "}"); // function body
            if (token == "{" || token == "(" || token == "[")
            {
                const std::string close = token == "{" ? "}" : token == "(" ? ")" : "]";
                if (!SkipGroup(token, close))
                    return false;
                // The group follows the name, as the array size in "float4 Bones[4];" does, so
                // later tokens must not join the head.
                headDone = true;
                continue;
            }
            if (token == "}" || token == ")" || token == "]")
                return false;
            if (token == "<" && !sawAssign)
            {
                // Template arguments of a type, or annotations after the name.
                if (!SkipGroup("<", ">"))
                    return false;
                // In "vector<float, 4> v" only one word precedes the "<", so the head stays open
                // for the name. In "texture T <...>" the name is already there, so the head
                // closes.
                if (head.size() > 1 && !headDone)
                    headDone = true;
                continue;
            }
            if (wantSemantic && IsIdentifier(token))
                semantic = token;
            // Holds for just one token, so the semantic is the identifier directly after the
            // colon.
            wantSemantic = token == ":" && !sawAssign;
            if (token == "=")
                sawAssign = true;
            if (token == ":" || token == "=")
                headDone = true;
            if (!headDone)
                head.push_back(token);
            ++pos;
        }
        return false;
    }

    // "shared uniform float4 Tint" becomes type float4, name Tint, with `shared` set. A head
    // without both a type and a name is dropped silently rather than failing the parse.
    void Declare(const std::vector<std::string>& head, const std::string& semantic)
    {
        EffectParameterDecl decl;
        std::vector<std::string> words;
        for (const std::string& word : head)
        {
            if (word == "static")
                return;
            if (word == "shared")
                decl.shared = true;
            else if (!IsModifier(word))
                words.push_back(word);
        }
        if (words.size() < 2 || !IsIdentifier(words.back()) || !IsIdentifier(words.front()))
            return;
        decl.type = words.front();
        decl.name = words.back();
        decl.semantic = semantic;
        out.parameters.push_back(decl);
    }

    const std::vector<std::string>& t;
    EffectSource& out;
    size_t pos = 0;
};

} // namespace

bool ParseEffectSource(const std::string& text, EffectSource& out, std::string& error)
{
    // Clears results of an earlier call, so the technique check below sees only this text.
    out = {};
    std::vector<std::string> tokens;
    if (!Tokenize(text, tokens, error))
        return false;
    // Text holding nothing but comments or preprocessor lines ends here too.
    if (tokens.empty())
    {
        error = "empty effect";
        return false;
    }
    Parser parser(tokens, out);
    if (!parser.Run(error))
        return false;
    if (out.techniques.empty())
    {
        error = "no technique";
        return false;
    }
    return true;
}

} // namespace plat
