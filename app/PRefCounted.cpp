/*
 * Counts references and deletes the object when the last is released.
 */
#include "app/PRefCounted.h"

uint32_t CPRefCounted::AddRef()
{
    return ++refCount;
}

uint32_t CPRefCounted::Release()
{
    // Kept in a local, since refCount is gone after the delete.
    uint32_t left = --refCount;
    if (left == 0)
        delete this;
    return left;
}
