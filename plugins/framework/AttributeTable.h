// A plain table of records without shapes, with a cache of looked-up rows.
#pragma once

#include "plugins/framework/Table.h"

class EAttributeTable : public ETable {
    E_DECLARE_RUNTIME_CLASS(EAttributeTable)
  public:
    explicit EAttributeTable(std::string name) : ETable(std::move(name)) {}

    // Capacity of the row cache; 0 switches it off.
    virtual int GetCacheSize();
    virtual void SetCacheSize(int size);

    // The capacity new tables start with.
    static int DefaultCacheSize;

  protected:
    int m_cacheSize = DefaultCacheSize;
};
