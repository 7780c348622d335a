#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

class IPObject;

// Every live IPObject in order of construction. Objects leave the list when they
// are destroyed, so an address found here is safe to use: this is how addresses
// that come back from scripts are checked.
class CPObjectList
{
  public:
    static CPObjectList& Global();

    void Append(IPObject* object);
    void Remove(IPObject* object);
    bool Contains(const IPObject* object) const;
    // The live objects, oldest first.
    std::vector<IPObject*> Objects() const;

  private:
    // Every object is filed once, with its number in the order of construction: loading a
    // level makes and deletes objects by the thousand, so one map entry each and no list.
    std::unordered_map<const IPObject*, uint64_t> index;
    uint64_t constructed = 0;
};

// Objects waiting to be deleted by DeleteAllPending.
std::list<IPObject*>& PendingObjects();
void DeleteAllPending();

// An object's address as scripts and events see it: all 64 bits, in decimal.
std::string ObjectToText(const IPObject* object);
// The live object whose address the text names, or null for anything else.
IPObject* TextToObject(const std::string& text);
IPObject* FindLiveObject(const void* address);
