/*
 * Holds the process's one set of bounds, which starts with the struct's defaults and is replaced
 * whole.
 */
#include "platform/video/VideoReaderBounds.h"

namespace plat
{
namespace
{
VideoReaderBounds& Bounds()
{
    static VideoReaderBounds bounds;
    return bounds;
}
} // namespace

const VideoReaderBounds& GetVideoReaderBounds()
{
    return Bounds();
}

void SetVideoReaderBounds(const VideoReaderBounds& bounds)
{
    Bounds() = bounds;
}

} // namespace plat
