/*
 * Keeps a table of pointers to FFmpeg functions, so that code can call them without the program
 * being linked against the libraries. One list macro names the functions, and both the table here
 * and the lookup in LoadVideoFunctions are expanded from it. GetVideoLibrary opens the libraries,
 * fills the table by name and hands it out only when the whole list was found. A caller tests that
 * one pointer for null and then calls through the members. FFmpeg's headers give the types and
 * constants; a direct call to one of the functions would bring back the link dependency that the
 * table avoids.
 */
#pragma once

// FFmpeg's headers are plain C and leave the linkage to whoever includes them, so C++ code has to
// wrap them. They also define the major versions from which VideoLibrary.cpp builds the file names
// to open: a LIBAVCODEC_VERSION_MAJOR of 60 asks for libavcodec.so.60. The structs read directly
// elsewhere, such as AVFrame, therefore have the layout of the library that is loaded.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace plat
{

// The decoding library's functions the video stream calls. The library and the hundred-odd
// libraries it pulls in (codecs, display and network libraries) are opened on the first
// video, not when a program starts: most runs play none, and loading them all cost most of
// a short run's start-up.
#define PLAT_VIDEO_FUNCTIONS(X)                                                                    \
    X(av_channel_layout_compare)                                                                   \
    X(av_channel_layout_copy)                                                                      \
    X(av_channel_layout_default)                                                                   \
    X(av_channel_layout_uninit)                                                                    \
    X(av_add_index_entry)                                                                          \
    X(av_dict_get)                                                                                 \
    X(av_dict_free)                                                                                \
    X(av_dict_set)                                                                                 \
    X(av_find_best_stream)                                                                         \
    X(av_frame_alloc)                                                                              \
    X(av_frame_free)                                                                               \
    X(av_free)                                                                                     \
    X(av_freep)                                                                                    \
    X(av_get_bytes_per_sample)                                                                     \
    X(av_guess_frame_rate)                                                                         \
    X(av_log_set_level)                                                                            \
    X(av_malloc)                                                                                   \
    X(av_opt_set_int)                                                                              \
    X(av_packet_alloc)                                                                             \
    X(av_packet_free)                                                                              \
    X(av_read_frame)                                                                               \
    X(av_sample_fmt_is_planar)                                                                     \
    X(avcodec_alloc_context3)                                                                      \
    X(avcodec_find_decoder)                                                                        \
    X(avcodec_flush_buffers)                                                                       \
    X(avcodec_free_context)                                                                        \
    X(avcodec_open2)                                                                               \
    X(avcodec_parameters_copy)                                                                     \
    X(avcodec_parameters_to_context)                                                               \
    X(avcodec_receive_frame)                                                                       \
    X(avcodec_send_packet)                                                                         \
    X(avformat_close_input)                                                                        \
    X(avformat_find_stream_info)                                                                   \
    X(avformat_index_get_entries_count)                                                            \
    X(avformat_index_get_entry)                                                                    \
    X(avformat_alloc_context)                                                                      \
    X(avformat_open_input)                                                                         \
    X(avformat_seek_file)                                                                          \
    X(avio_alloc_context)                                                                          \
    X(avio_context_free)                                                                           \
    X(avio_seek)                                                                                   \
    X(swr_alloc_set_opts2)                                                                         \
    X(swr_convert)                                                                                 \
    X(swr_free)                                                                                    \
    X(swr_get_out_samples)                                                                         \
    X(swr_init)                                                                                    \
    X(swr_set_compensation)                                                                        \
    X(sws_freeContext)                                                                             \
    X(sws_getCachedContext)                                                                        \
    X(sws_scale)

// The one instance is a static inside GetVideoLibrary, filled during the initialisation of another
// static, which C++ runs once even when several threads call at the same time. A failed load may
// leave some members set and others null, but callers then get null instead of the table, so
// members reached through it need no null check of their own.
struct VideoLibrary
{
// For av_free this gives: decltype(&::av_free) av_free = nullptr. The type comes from the header's
// own declaration, so a name the headers do not declare fails to compile. The leading colons name
// the global function, not the member of the same name being declared.
#define PLAT_VIDEO_POINTER(name) decltype(&::name) name = nullptr;
    // A name added to the list gets its member here and its lookup in LoadVideoFunctions, which
    // turns the same name into the symbol's string. The order does not matter, nor which library
    // has the function, but one name not found makes the whole load fail.
    PLAT_VIDEO_FUNCTIONS(PLAT_VIDEO_POINTER)
#undef PLAT_VIDEO_POINTER
};

// The functions, the libraries opened on the first call; null when a library or one of its
// functions is missing, then and on every later call.
const VideoLibrary* GetVideoLibrary();

} // namespace plat
