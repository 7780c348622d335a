#pragma once

#include <list>

// Holder of device resources that do not survive a device reset (default-pool buffers,
// effects). Every one is on the device-object list for its whole life, so the driver can
// walk them all around a reset.
class IPDeviceObject
{
  public:
    IPDeviceObject();
    virtual ~IPDeviceObject();
    IPDeviceObject(const IPDeviceObject&) = delete;
    IPDeviceObject& operator=(const IPDeviceObject&) = delete;

    virtual void OnLostDevice() = 0;
    virtual void OnResetDevice() = 0;

  private:
    std::list<IPDeviceObject*>::iterator position;
};

// Every live device object in construction order. The list is never freed, so an object
// destroyed late at program exit can still take itself off it.
const std::list<IPDeviceObject*>& DeviceObjectList();

// The driver's walks around a device reset, in list order.
void LoseDeviceObjects();
void ResetDeviceObjects();
