/*
 * Keeps one table pointer for the program; neither function creates or deletes a table.
 */
#include "game/PEnemyTypeTable.h"

namespace
{
CPEnemyTypeTable* enemyTypeTableInstance = nullptr;
}

CPEnemyTypeTable* GetEnemyTypeTable()
{
    return enemyTypeTableInstance;
}

void SetEnemyTypeTable(CPEnemyTypeTable* table)
{
    enemyTypeTableInstance = table;
}
