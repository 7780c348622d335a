#pragma once

#include <cstdint>

namespace plat
{
class Device;
}

class CVertexObject;

// Draws the sky's vertex objects on the device the driver gives it; the sky's depth clear
// uses the same device.
class CPVertexDrawer
{
  public:
    void SetDevice(plat::Device* newDevice) { device = newDevice; }
    plat::Device* GetDevice() const { return device; }

    // With the object's selected effect, pass by pass, or once without an effect when the
    // first slot is selected and empty. Sets no render state, transform or parameter but
    // "tex0".
    int32_t Draw(const CVertexObject& object) const;

  private:
    plat::Device* device = nullptr;
};

// The one drawer of the program.
CPVertexDrawer& GetVertexDrawer();
