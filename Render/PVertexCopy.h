#pragma once

#include "Render/PVertex.h"
#include "core/PTime.h"

#include <cstring>

// The copy every vertex effect starts with; source and destination may be the same array.
inline void CopyVertices(CPVertex* destination, const CPVertex* source, int32_t count)
{
    if (count > 0 && destination != source)
        std::memmove(destination, source, size_t(count) * sizeof(CPVertex));
}
