/*
 * Holds the row cache capacity of an attribute table, turning any negative size into zero.
 */
#include "plugins/framework/AttributeTable.h"

E_IMPLEMENT_RUNTIME_CLASS(EAttributeTable, ETable)

int EAttributeTable::DefaultCacheSize = 100;

int EAttributeTable::GetCacheSize() {
    return m_cacheSize;
}

void EAttributeTable::SetCacheSize(int size) {
    m_cacheSize = size < 0 ? 0 : size;
}
