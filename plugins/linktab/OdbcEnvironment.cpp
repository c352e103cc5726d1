#include "plugins/linktab/OdbcEnvironment.h"

#include <mutex>

namespace {

// Frees the environment when the library's static objects are destroyed,
// that is when the library is unloaded or the process ends.
class EnvironmentHolder {
  public:
    ~EnvironmentHolder() {
        if (m_environment != SQL_NULL_HENV)
            SQLFreeEnv(m_environment);
    }

    SQLHENV Get() {
        std::lock_guard lock(m_mutex);
        if (m_environment == SQL_NULL_HENV && SQLAllocEnv(&m_environment) != SQL_SUCCESS)
            m_environment = SQL_NULL_HENV;
        return m_environment;
    }

  private:
    std::mutex m_mutex;
    SQLHENV m_environment = SQL_NULL_HENV;
};

EnvironmentHolder g_environment;

}  // namespace

SQLHENV SharedOdbcEnvironment() {
    return g_environment.Get();
}
