/*
 * Registers the factory classes with the runtime class system and gives the factories' default
 * methods. These all decline: no connection check passes, no data source is made and no attribute
 * table is opened.
 */
#include "plugins/framework/Factory.h"

#include "plugins/framework/DataSource.h"
#include "plugins/framework/Table.h"

E_IMPLEMENT_RUNTIME_CLASS(Factory, EObject)
E_IMPLEMENT_RUNTIME_CLASS(EDataSourceFactory, Factory)
E_IMPLEMENT_RUNTIME_CLASS(EAttributeTableFactory, Factory)

int EDataSourceFactory::m_lastError = 0;

bool EDataSourceFactory::CanConnect(const std::string&, const std::string&, const std::string&,
                                    const std::string&) {
    // The default clears the code before refusing, so this refusal carries 0.
    m_lastError = 0;
    return false;
}

std::unique_ptr<EDataSource> EDataSourceFactory::CreateDataSource(const std::string&,
                                                                  const std::string&,
                                                                  const std::string&,
                                                                  const std::string&) {
    return nullptr;
}

std::unique_ptr<ETable> EAttributeTableFactory::OpenAttributeTable(const std::string&,
                                                                   const std::string&,
                                                                   const std::string&,
                                                                   const std::string&, void*) {
    return nullptr;
}
