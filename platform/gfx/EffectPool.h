#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace plat
{

class Texture;

// The value an effect parameter holds: floats (vectors, matrices) or a texture.
struct EffectValue
{
    std::vector<float> floats;
    Texture* texture = nullptr;
};

// Holds the values of "shared" parameters, so that every effect compiled into the pool
// sees one value per name.
class EffectPool
{
  public:
    uint32_t AddRef() { return ++refCount; }
    uint32_t Release();

    std::shared_ptr<EffectValue> Share(const std::string& name);
    bool Holds(const std::string& name) const { return values.count(name) != 0; }
    size_t Size() const { return values.size(); }

  private:
    ~EffectPool() = default;
    friend void CreateEffectPool(EffectPool** pool);

    EffectPool() = default;
    std::unordered_map<std::string, std::shared_ptr<EffectValue>> values;
    uint32_t refCount = 1;
};

void CreateEffectPool(EffectPool** pool);

} // namespace plat
