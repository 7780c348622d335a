#include "Render/PVertexEffect.h"

#include "Render/PVertexAnim.h"
#include "Render/PVertexEnvironment.h"
#include "Render/PVertexFade.h"
#include "Render/PVertexFlick.h"
#include "Render/PVertexMovingTex.h"
#include "core/PStringUtil.h"

#include <charconv>

namespace
{
// The leading sign and digits: "2.7" gives 2, "" gives 0.
int32_t IntegerArg(const std::string& text)
{
    int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

float RealArg(const std::string& text)
{
    float value = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}
} // namespace

std::unique_ptr<IPVertexEffect> CreateVertexEffect(const std::string& keyword,
                                                   const std::vector<std::string>& arguments)
{
    std::string kind = keyword;
    ToLower(kind);
    for (const std::string& argument : arguments)
        if (!IsNumber(argument))
            return nullptr;
    const auto& a = arguments;
    const size_t n = a.size();

    if (kind == "anim" && n == 3)
    {
        const int32_t columns = IntegerArg(a[0]);
        const int32_t rows = IntegerArg(a[1]);
        const float speed = RealArg(a[2]);
        // Without a cell, or running backwards, the atlas has no cell to show. A grid larger
        // than any texture could be cut into is a damaged file: its cell tables would take
        // gigabytes (and columns x rows would overflow).
        if (columns < 1 || rows < 1 || !(speed >= 0.0f) ||
            int64_t(columns) * int64_t(rows) > CPVertexAnim::kMaxCells)
            return nullptr;
        return std::make_unique<CPVertexAnim>(columns, rows, speed);
    }
    if (kind == "flick" && n == 3)
        return std::make_unique<CPVertexFlick>(RealArg(a[0]), uint8_t(IntegerArg(a[1])),
                                               uint8_t(IntegerArg(a[2])));
    if (kind == "movingtex" && n == 2)
        return std::make_unique<CPVertexMovingTex>(RealArg(a[0]), RealArg(a[1]));
    if (kind == "fade" && n == 1)
        return std::make_unique<CPVertexFade>(RealArg(a[0]));
    if (kind == "environment" && n == 1)
        return std::make_unique<CPVertexEnvironment>(RealArg(a[0]));
    return nullptr;
}
