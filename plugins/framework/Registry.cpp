/*
 * Layers a writable user registry over a read-only machine registry for one hive. MoveTo opens the
 * key in both layers, writes and deletes go to the user's layer, and reads prefer the user's
 * value. Either layer may be missing, and registry errors become false or an empty result.
 */
#include "plugins/framework/Registry.h"

#include "plugins/framework/TextCompare.h"

using tractview::registry::Registry;
using tractview::registry::RegistryError;

CRegistry::CRegistry(Hive hive) : m_hive(hive) {
    try {
        m_registry.emplace();
    } catch (const RegistryError&) {
        // No registry folder can be named (no home): every change then fails.
    }
    // The current user's hive has no machine layer, and the other hives get one only when a system
    // directory exists.
    if (hive != Hive::CurrentUser) {
        if (auto machine = Registry::systemDirectory())
            m_machine.emplace(std::move(*machine));
    }
}

bool CRegistry::MoveTo(const std::string& path, int create) {
    // Both keys are dropped first, so a failed move never leaves the previous key current.
    m_key.reset();
    m_machineKey.reset();
    m_path = path;
    if (m_machine) {
        try {
            m_machineKey = m_machine->openKey(m_hive, path);
        } catch (const RegistryError&) {
            // An unreadable machine registry reads as one without the key.
        }
    }
    if (m_registry) {
        try {
            if (create)
                m_key.emplace(m_registry->createKey(m_hive, path));
            else
                m_key = m_registry->openKey(m_hive, path);
        } catch (const RegistryError&) {
            // A failure in the user's layer fails the whole move and discards the machine key as
            // well.
            m_machineKey.reset();
            return false;
        }
    }
    // Creating needs the user's key, while merely opening succeeds when either layer has the key.
    return create ? m_key.has_value() : m_key.has_value() || m_machineKey.has_value();
}

bool CRegistry::WriteValue(const std::string& name, const std::string& data) {
    if (!m_key && !m_machineKey)
        return false;
    try {
        if (!m_key) {
            if (!m_registry)
                return false;
            // A key known only to the machine is first created in the user's layer.
            m_key.emplace(m_registry->createKey(m_hive, m_path));
        }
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
    // The user's key is searched first, so its value hides the machine's; an error in one layer
    // falls through to the next.
    for (const auto* key : {&m_key, &m_machineKey}) {
        if (!*key)
            continue;
        try {
            if (std::optional<std::string> value = (*key)->readValue(name)) {
                data = std::move(*value);
                return true;
            }
        } catch (const RegistryError&) {
        }
    }
    return false;
}

std::vector<std::pair<std::string, std::string>> CRegistry::GetValues() const {
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto* key : {&m_key, &m_machineKey}) {
        if (!*key)
            continue;
        try {
            for (auto& value : (*key)->values()) {
                bool shadowed = false;
                // Names are compared without regard to case, so a user value "Cad" hides a machine
                // value "cad".
                for (const auto& [name, data] : values)
                    shadowed = shadowed || EqualsIgnoreCase(name, value.name);
                if (!shadowed)
                    values.emplace_back(std::move(value.name), std::move(value.data));
            }
        } catch (const RegistryError&) {
            // A damaged layer adds nothing.
        }
    }
    return values;
}
