/*
 * Maps handle numbers to session pointers in one process-wide table guarded by a single mutex, so
 * open, close and lookup may come from different threads. The table holds raw pointers only, so
 * the caller must close a handle before its session is destroyed.
 */
#include "platform/installer/SessionHandles.h"

#include <map>
#include <mutex>

namespace tractview::installer {

namespace {

struct HandleTable {
    std::mutex mutex;
    std::map<SessionHandle, InstallerSession*> sessions;
    SessionHandle next = 1;
};

HandleTable& table() {
    static HandleTable handles;
    return handles;
}

}  // namespace

SessionHandle openSessionHandle(InstallerSession& session) {
    HandleTable& handles = table();
    std::lock_guard lock(handles.mutex);
    // Never hand out 0 or a number still in use, even after wrapping around.
    while (handles.next == 0 || handles.sessions.contains(handles.next)) {
        ++handles.next;
    }
    // The post-increment leaves next past this handle, so the next open starts its search there.
    SessionHandle handle = handles.next++;
    handles.sessions.emplace(handle, &session);
    return handle;
}

void closeSessionHandle(SessionHandle handle) {
    HandleTable& handles = table();
    std::lock_guard lock(handles.mutex);
    handles.sessions.erase(handle);
}

InstallerSession* sessionFromHandle(SessionHandle handle) {
    HandleTable& handles = table();
    std::lock_guard lock(handles.mutex);
    auto found = handles.sessions.find(handle);
    return found == handles.sessions.end() ? nullptr : found->second;
}

}  // namespace tractview::installer
