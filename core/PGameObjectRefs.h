#pragma once

#include "core/PGameObject.h"
#include "core/PProcess.h"

// Views of the references a game object holds, shared by its source files.
namespace gameobjectref
{
// Entries of the object's own lists, checked when they were filed.
inline CPGameObject* AsObject(const CPRef& ref)
{
    return ref.As<CPGameObject>();
}

// Objects handed in from outside.
inline CPGameObject* CheckedObject(const CPRef& ref)
{
    return dynamic_cast<CPGameObject*>(ref.Get());
}

inline IPProcess* AsProcess(const CPRef& ref)
{
    return dynamic_cast<IPProcess*>(ref.Get());
}
} // namespace gameobjectref
