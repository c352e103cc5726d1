// Handles by which custom actions, called through plain C functions, reach
// the session of the running installation.
#pragma once

#include "platform/installer/InstallerSession.h"

namespace tractview::installer {

using SessionHandle = unsigned long;

// Gives `session` a new handle, never 0. The session must outlive the handle.
SessionHandle openSessionHandle(InstallerSession& session);
void closeSessionHandle(SessionHandle handle);
// The session of an open handle; nullptr for any other number.
InstallerSession* sessionFromHandle(SessionHandle handle);

// A handle open for the life of the object.
class ScopedSessionHandle {
  public:
    explicit ScopedSessionHandle(InstallerSession& session) : handle_(openSessionHandle(session)) {}
    ~ScopedSessionHandle() { closeSessionHandle(handle_); }
    ScopedSessionHandle(const ScopedSessionHandle&) = delete;
    ScopedSessionHandle& operator=(const ScopedSessionHandle&) = delete;

    SessionHandle handle() const { return handle_; }

  private:
    SessionHandle handle_;
};

}  // namespace tractview::installer
