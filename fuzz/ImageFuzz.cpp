// Image files as textures are made from them: the header is checked against the limits, the
// picture decoded once, and a plain or a cube texture made with options taken from the input.
// Seeds: the files the image tests write to build/fuzz-corpus/ImageFuzz (progressive,
// refinement-only, huge-declared, empty-IDAT) plus tests/fixtures/render/images. The first byte
// picks a signature to put in front of the rest, so that every decoder is reached from any seed.
#include "fuzz/FuzzCheck.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/ImageInfo.h"
#include "platform/gfx/Texture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace
{
using namespace std::string_view_literals;

constexpr std::string_view kSignatures[] = {
    ""sv, // no signature: read as TGA
    "\x89PNG\r\n\x1a\n"sv,
    "\xFF\xD8\xFF"sv, // JPEG start of image
    "BM"sv,
    "DDS \x7C\x00\x00\x00"sv, // magic and header size
};

void CheckInfo(const plat::ImageInfo& info)
{
    FuzzCheck(info.width >= 1 && info.width <= plat::kMaxImageEdge);
    FuzzCheck(info.height >= 1 && info.height <= plat::kMaxImageEdge);
    FuzzCheck(info.mipLevels >= 1 && info.mipLevels <= plat::FullMipChain(info.width, info.height));
    FuzzCheck(info.format != plat::Format::Unknown);
    FuzzCheck(!info.isCube || info.width == info.height);
    FuzzCheck(info.type == plat::ImageFileType::Dds ||
              uint64_t{info.width} * info.height * 4 <= plat::kMaxImageBytes);
}

// Fills the smallest level, whose size follows from the texture's own description.
void TouchSmallestLevel(plat::Texture& texture)
{
    const uint32_t level = texture.GetLevelCount() - 1;
    uint32_t width = 0, height = 0;
    FuzzCheck(texture.GetLevelSize(level, width, height) == plat::kOk);
    plat::LockedRect rect;
    if (texture.LockRect(level, rect, 0) != plat::kOk)
        return;
    std::memset(rect.bits, 0xA5, size_t{rect.pitch} * height);
    texture.UnlockRect(level);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    const std::string_view signature = kSignatures[(control & 7) % std::size(kSignatures)];
    std::vector<uint8_t> file(signature.begin(), signature.end());
    file.insert(file.end(), data + 1, data + size);

    plat::ImageInfo info;
    const bool readable = plat::ReadImageInfo(file.data(), file.size(), info) == plat::kOk;
    if (readable)
        CheckInfo(info);

    // Sampling a picture to another size is linear in the texture's size and covered by the
    // tests: large pictures keep their own size, so that the runs go to the decoders.
    const bool large = readable && uint64_t{info.width} * info.height > (uint32_t{1} << 18);
    plat::TextureLoadDesc desc;
    if ((control & 0x08) || large)
        desc.width = desc.height = plat::kDefaultNonPow2;
    if (control & 0x10)
        desc.mipLevels = plat::kFromFile;
    else if (control & 0x20)
        desc.mipLevels = 1;
    const bool cube = (control & 0x40) != 0 && !large;

    plat::Device device;
    plat::Texture* texture = nullptr;
    const plat::GfxResult made =
        cube
            ? plat::CreateCubeTextureFromFileInMemory(device, file.data(), file.size(), desc,
                                                      &texture)
            : plat::CreateTextureFromFileInMemory(device, file.data(), file.size(), desc, &texture);
    // A texture is made only from a readable header; DDS surfaces are not decoded, so a
    // readable DDS header always makes one.
    FuzzCheck((texture != nullptr) == (made == plat::kOk));
    FuzzCheck(readable || !texture);
    if (readable && info.type == plat::ImageFileType::Dds)
        FuzzCheck(texture != nullptr);
    if (!texture)
        return 0;
    FuzzCheck(texture->GetSourceInfo().width == info.width);
    FuzzCheck(texture->GetSourceInfo().height == info.height);
    FuzzCheck(texture->GetLevelCount() >= 1);
    FuzzCheck(texture->IsCube() == cube);
    TouchSmallestLevel(*texture);
    texture->Release();
    return 0;
}
