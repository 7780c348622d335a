#pragma once

#include "core/PObject.h"
#include "platform/gfx/Texture.h"

#include <string>

// One texture from "Data\Textures", 2D or cube.
class CPTexture : public IPObject
{
  public:
    CPTexture() = default;
    ~CPTexture() override;

    int32_t GetByteSize() const override { return 40; }
    std::string GetTypeName() const override { return "CPTexture - " + description; }

    // "file[,option...]" with the options "nomip" (one mip level) and "cube". A missing file
    // is replaced by its namesake ending in "jpg". True when a texture was created.
    bool Load(const std::string& description);

    // Hands the record a texture that belongs to someone else (a video player): the record
    // shows it under the new description and never releases it.
    void AdoptExternalTexture(plat::Texture* external, const std::string& newDescription);

    plat::Texture* GetTexture() const { return texture; }
    plat::Texture* GetCubeTexture() const { return cubeTexture; }
    const std::string& GetDescription() const { return description; }
    bool IsCube() const { return isCube; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    bool OwnsTexture() const { return ownsTexture; }

  private:
    void ReleaseTextures();

    plat::Texture* texture = nullptr;
    plat::Texture* cubeTexture = nullptr;
    std::string description;
    bool isCube = false;
    int32_t width = 0;
    int32_t height = 0;
    bool ownsTexture = true;
};
