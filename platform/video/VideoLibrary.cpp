#include "platform/video/VideoLibrary.h"

#include <cstddef>
#include <iterator>

#include <dlfcn.h>

namespace plat
{

namespace
{

// The names the libraries were built against carry their major version, so a library of an
// incompatible interface is never opened.
const char* const kVideoLibraryNames[] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

// Searches every opened library for the function; the handles stay open for the process.
void* FindVideoFunction(void* const (&handles)[std::size(kVideoLibraryNames)], const char* name)
{
    for (void* handle : handles)
        if (void* found = dlsym(handle, name))
            return found;
    return nullptr;
}

bool LoadVideoFunctions(VideoLibrary& library)
{
    void* handles[std::size(kVideoLibraryNames)] = {};
    for (size_t i = 0; i < std::size(kVideoLibraryNames); ++i)
        if (!(handles[i] = dlopen(kVideoLibraryNames[i], RTLD_LAZY | RTLD_LOCAL)))
            return false;
    bool complete = true;
#define PLAT_VIDEO_RESOLVE(name)                                                                   \
    library.name = reinterpret_cast<decltype(library.name)>(FindVideoFunction(handles, #name));    \
    complete = complete && library.name;
    PLAT_VIDEO_FUNCTIONS(PLAT_VIDEO_RESOLVE)
#undef PLAT_VIDEO_RESOLVE
    return complete;
}

} // namespace

const VideoLibrary* GetVideoLibrary()
{
    static VideoLibrary library;
    static const bool loaded = LoadVideoFunctions(library);
    return loaded ? &library : nullptr;
}

} // namespace plat
