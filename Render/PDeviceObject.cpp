/*
 * Keeps the live device objects on one list, joined in the constructor and left in the destructor,
 * and walks it around a device reset.
 */
#include "Render/PDeviceObject.h"

namespace
{

std::list<IPDeviceObject*>& Objects()
{
    static auto* objects = new std::list<IPDeviceObject*>;
    return *objects;
}

} // namespace

IPDeviceObject::IPDeviceObject()
{
    // List iterators stay valid while other objects come and go, so the destructor erases without
    // a search.
    position = Objects().insert(Objects().end(), this);
}

IPDeviceObject::~IPDeviceObject()
{
    Objects().erase(position);
}

const std::list<IPDeviceObject*>& DeviceObjectList()
{
    return Objects();
}

void LoseDeviceObjects()
{
    for (IPDeviceObject* object : Objects())
        object->OnLostDevice();
}

void ResetDeviceObjects()
{
    for (IPDeviceObject* object : Objects())
        object->OnResetDevice();
}
