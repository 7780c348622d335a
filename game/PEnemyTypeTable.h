#pragma once

#include <string>
#include <unordered_map>

// What the mission scripts keep about one enemy type; the scripts alone give the fields
// their meaning.
struct CPEnemyType
{
    float firstNumber = 0.0f;
    float secondNumber = 0.0f;
    std::string firstText;
    std::string secondText;
    std::string thirdText;
};

// The enemy types by name (whole, case-sensitive). The program has one, made empty by the
// driver; nothing in the engine fills it.
class CPEnemyTypeTable
{
  public:
    // The record of the name; a name not yet in the table gets a new empty record.
    CPEnemyType& Get(const std::string& name) { return types[name]; }
    bool Contains(const std::string& name) const { return types.count(name) != 0; }
    size_t Size() const { return types.size(); }

  private:
    std::unordered_map<std::string, CPEnemyType> types;
};

// The program's table, set by the driver; null until then.
CPEnemyTypeTable* GetEnemyTypeTable();
void SetEnemyTypeTable(CPEnemyTypeTable* table);
