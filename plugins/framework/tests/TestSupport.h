// Temporary folders and environment settings for the framework's tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/testsupport/TempFolder.h"

namespace framework_test {

using TempDir = tractview::test_support::TempFolder;

// Sets an environment variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The folder the build puts executables and shared libraries into.
inline std::filesystem::path BuildBinDir() {
    const char* binary = std::getenv("TRACTVIEW_BINARY_DIR");
    return std::filesystem::path(binary ? binary : ".") / "bin";
}

}  // namespace framework_test
