#include "plugins/framework/Registry.h"

using tractview::registry::RegistryError;

CRegistry::CRegistry(Hive hive) : m_hive(hive) {
    try {
        m_registry.emplace();
    } catch (const RegistryError&) {
        // No registry folder can be named (no home): every call then fails.
    }
}

bool CRegistry::MoveTo(const std::string& path, int create) {
    m_key.reset();
    if (!m_registry)
        return false;
    try {
        if (create)
            m_key.emplace(m_registry->createKey(m_hive, path));
        else
            m_key = m_registry->openKey(m_hive, path);
    } catch (const RegistryError&) {
        return false;
    }
    return m_key.has_value();
}

bool CRegistry::WriteValue(const std::string& name, const std::string& data) {
    if (!m_key)
        return false;
    try {
        m_key->writeValue(name, data);
    } catch (const RegistryError&) {
        return false;
    }
    return true;
}

bool CRegistry::DeleteValue(const std::string& name) {
    if (!m_key)
        return false;
    try {
        return m_key->deleteValue(name);
    } catch (const RegistryError&) {
        return false;
    }
}

bool CRegistry::ReadValue(const std::string& name, std::string& data) const {
    if (!m_key)
        return false;
    try {
        std::optional<std::string> value = m_key->readValue(name);
        if (!value)
            return false;
        data = std::move(*value);
    } catch (const RegistryError&) {
        return false;
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> CRegistry::GetValues() const {
    std::vector<std::pair<std::string, std::string>> values;
    if (!m_key)
        return values;
    try {
        for (auto& value : m_key->values())
            values.emplace_back(std::move(value.name), std::move(value.data));
    } catch (const RegistryError&) {
        values.clear();
    }
    return values;
}
