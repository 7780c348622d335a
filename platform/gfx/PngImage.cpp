/*
 * Reads PNG sizes and pixels from memory through libpng's simplified API. Both entry points start
 * with BeginRead, which parses the header, and must then free the reader on every path.
 */
#include "platform/gfx/ImageCodecs.h"

#include <png.h>

namespace plat
{

namespace
{

// libpng's simplified reader keeps its error jumps inside the library and answers failure.
bool BeginRead(png_image& image, const uint8_t* data, size_t size)
{
    image = {};
    image.version = PNG_IMAGE_VERSION;
    return png_image_begin_read_from_memory(&image, data, size) != 0;
}

} // namespace

GfxResult ReadPngInfo(const uint8_t* data, size_t size, ImageInfo& info)
{
    png_image image;
    const bool read = BeginRead(image, data, size);
    // Frees only the reader's internal state; the size and format fields read below stay valid.
    png_image_free(&image);
    if (!read)
        return kGfxInvalidData;
    info.width = image.width;
    info.height = image.height;
    info.format = (image.format & PNG_FORMAT_FLAG_ALPHA) ? Format::A8R8G8B8 : Format::X8R8G8B8;
    info.type = ImageFileType::Png;
    return kOk;
}

GfxResult DecodePng(const uint8_t* data, size_t size, const ImageInfo& info, uint8_t* out)
{
    png_image image;
    if (!BeginRead(image, data, size))
    {
        png_image_free(&image);
        return kGfxInvalidData;
    }
    // `out` was sized from `info`, so a larger picture here would be written past its end.
    if (image.width != info.width || image.height != info.height)
    {
        png_image_free(&image);
        return kGfxInvalidData;
    }
    // Has libpng convert the file's own layout to 8-bit BGRA; the zero stride below means tightly
    // packed rows.
    image.format = PNG_FORMAT_BGRA;
    // Frees the reader on success and on failure alike.
    const bool decoded = png_image_finish_read(&image, nullptr, out, 0, nullptr) != 0;
    return decoded ? kOk : kGfxInvalidData;
}

} // namespace plat
