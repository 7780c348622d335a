#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace
{
// The shared libraries the loader maps when brelock-host starts, as ldd lists them.
std::string LibrariesLoadedAtStart()
{
    struct PipeCloser
    {
        void operator()(std::FILE* pipe) const { pclose(pipe); }
    };
    std::unique_ptr<std::FILE, PipeCloser> pipe(
        popen("ldd '" BRELOCK_BINARY_DIR "/brelock-host' 2>&1", "r"));
    std::string listing;
    char chunk[4096];
    while (pipe && std::fgets(chunk, sizeof chunk, pipe.get()))
        listing += chunk;
    return listing;
}
} // namespace

// Every library mapped at start-up is paid for by every run; the video decoder's libraries
// (and through them the display, codec and network libraries) wait for the first video.
TEST(HostLibraries, StartWithoutVideoOrDisplayLibraries)
{
    const std::string listing = LibrariesLoadedAtStart();
    ASSERT_NE(listing.find("libc.so"), std::string::npos) << listing;
    for (const char* late : {"libavcodec", "libavformat", "libswscale", "libX11", "libgtk",
                             "libwebkit", "libcairo", "libglib"})
        EXPECT_EQ(listing.find(late), std::string::npos) << late << " in\n" << listing;
}
