#pragma once

#include <cstdint>
#include <string>

// Counted base of every shared engine object. The count marks use, it does not
// own: Release sets it back to 0 and frees nothing. Objects die only where code
// deletes them explicitly.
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
