/*
 * Ties membership of the global object list to an object's lifetime.
 */
#include "core/PObject.h"

#include "core/PObjectList.h"

IPObject::IPObject()
{
    CPObjectList::Global().Append(this);
}

IPObject::~IPObject()
{
    CPObjectList::Global().Remove(this);
}
