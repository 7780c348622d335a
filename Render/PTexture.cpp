/*
 * Fills a texture record from a comma-separated description, or lets it show a texture owned
 * elsewhere, and undoes either on destruction. Load reads the file into memory, creates a 2D or
 * cube texture on the renderer's device and notes the size of its top level. Both ways of filling
 * the record go through ReleaseTextures, which consults the ownership flag, so that flag may
 * change only after the old texture is dropped.
 */
#include "Render/PTexture.h"

#include "Render/PDeviceErrors.h"
#include "Render/PRender.h"
#include "Render/PTextureManager.h"
#include "core/PFileReader.h"
#include "core/PSettings.h"
#include "core/PTokenizer.h"

namespace
{

constexpr const char* kTextureFolder = "Data\\Textures";

// The same name ending in "jpg" in place of its last three characters.
std::string JpegNamesake(const std::string& file)
{
    // A name shorter than three characters has nothing to cut: "wall.tga" gives "wall.jpg", while
    // "ab" gives "abjpg".
    if (file.size() < 3)
        return file + "jpg";
    return file.substr(0, file.size() - 3) + "jpg";
}

} // namespace

CPTexture::~CPTexture()
{
    ReleaseTextures();
    // Removed by identity: a fallback record describes "error.tga" but is filed under the
    // name that was asked for.
    if (CPTextureManager* manager = GetTextureManager())
        manager->RemoveTexture(this);
}

void CPTexture::ReleaseTextures()
{
    if (ownsTexture)
    {
        if (texture)
            texture->Release();
        if (cubeTexture)
            cubeTexture->Release();
    }
    texture = nullptr;
    cubeTexture = nullptr;
}

void CPTexture::AdoptExternalTexture(plat::Texture* external, const std::string& newDescription)
{
    // Must run while ownsTexture still describes the old texture; clearing the flag first would
    // leak one the record owns. A null external leaves the record without a texture.
    ReleaseTextures();
    texture = external;
    ownsTexture = false;
    description = newDescription;
}

bool CPTexture::Load(const std::string& newDescription)
{
    CPTokenizer tokenizer(newDescription, ",");
    std::string file, token;
    tokenizer.NextToken(file);

    description = newDescription;
    uint32_t mipLevels = plat::kDefault;
    bool cube = false;
    while (tokenizer.NextToken(token))
    {
        if (token == "nomip")
            mipLevels = 1;
        else if (token == "cube")
            cube = true;
    }

    // The reader also finds files in the archives, so it is the test of whether one exists.
    const std::string folder = std::string(kTextureFolder) + "\\";
    CPFileReader reader(folder + file);
    if (reader.Load() < 0)
    {
        reader = CPFileReader(folder + JpegNamesake(file));
        if (reader.Load() < 0)
            return false;
    }
    CPRender* renderer = GetRenderer();
    plat::Device* device = renderer ? renderer->GetDevice() : nullptr;
    if (!device)
        return false;

    // Reached only once the file data and the device are at hand, so a missing file or device
    // leaves the present textures in place.
    ReleaseTextures();
    ownsTexture = true;
    plat::TextureLoadDesc desc;
    desc.mipLevels = mipLevels;
    desc.pool = plat::Pool::Managed;
    desc.mipFilter = plat::kFilterTriangle | plat::kFilterDither;
    const auto size = static_cast<size_t>(reader.GetLength());
    plat::Texture* made = nullptr;
    plat::GfxResult result;
    if (cube)
    {
        isCube = true;
        result =
            plat::CreateCubeTextureFromFileInMemory(*device, reader.GetData(), size, desc, &made);
        cubeTexture = made;
    }
    else
    {
        result = plat::CreateTextureFromFileInMemory(*device, reader.GetData(), size, desc, &made);
        texture = made;
    }
    if (result < 0 || !made)
    {
        ReportGfxError("Render/PTexture", __LINE__, result);
        return false;
    }
    uint32_t levelWidth = 0, levelHeight = 0;
    made->GetLevelSize(0, levelWidth, levelHeight);
    width = static_cast<int32_t>(levelWidth);
    height = static_cast<int32_t>(levelHeight);
    // The stored width and height are those of level 0, whatever detail level is set here.
    if (!cube && mipLevels != 1 && cfg::texlod != -1)
        made->SetLOD(static_cast<uint32_t>(cfg::texlod));
    return true;
}
