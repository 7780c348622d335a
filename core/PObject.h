#pragma once

#include <cstdint>
#include <string>

// Counted base of every shared engine object. The count marks use, it does not
// own: Release sets it back to 0 and frees nothing. Objects die only where code
// deletes them explicitly.
//
// Ownership: every object has exactly one owner, which deletes it: a game object its
// drawable, physics data, part animations and levels of detail; DeleteObjectTree a whole
// tree; the animation cache the clips still filed when it ends; the particle manager its
// emitter types; a render list its batches; the object pool what it holds. Releasing a
// counted pointer touches its object, so no counted pointer may outlive the object: the
// owner lets go of its own reference before deleting (DeleteHeld), and every other holder
// is gone, or has let go, before that.
class IPObject
{
  public:
    IPObject();
    virtual ~IPObject();

    IPObject(const IPObject&) = delete;
    IPObject& operator=(const IPObject&) = delete;

    void AddRef() { ++refCount; }
    void Release() { refCount = 0; }
    virtual int32_t GetByteSize() const = 0;
    virtual std::string GetTypeName() const = 0;

    int32_t GetRefCount() const { return refCount; }

  private:
    int32_t refCount = 0;
};

// Counted pointer. Destruction releases but does not clear (the holder is gone anyway).
class CPRef
{
  public:
    CPRef() = default;
    CPRef(IPObject* object) : held(object)
    {
        if (held)
            held->AddRef();
    }
    CPRef(const CPRef& other) : CPRef(other.held) {}
    ~CPRef() { Reset(); }

    CPRef& operator=(const CPRef& other)
    {
        Assign(other.held);
        return *this;
    }
    CPRef& operator=(IPObject* object)
    {
        Assign(object);
        return *this;
    }

    void Assign(IPObject* object)
    {
        if (held)
            held->Release();
        held = object;
        if (held)
            held->AddRef();
    }
    void Reset()
    {
        if (held)
            held->Release();
    }
    bool IsValid() const { return held != nullptr; }
    IPObject* Get() const { return held; }
    IPObject* operator->() const { return held; }

    template <class T> T* As() const { return static_cast<T*>(held); }

  private:
    IPObject* held = nullptr;
};

// The owner's delete: the pointer lets go first, then the object is deleted.
inline void DeleteHeld(CPRef& ref)
{
    IPObject* object = ref.Get();
    ref = nullptr;
    delete object;
}
