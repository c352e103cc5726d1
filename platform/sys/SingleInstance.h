// Detecting a program that is already running for the same user.
#pragma once

#include <string>
#include <string_view>

namespace tractview::sys {

// The claim of being the one running instance of a program for this user,
// held from construction to destruction. The claim is an advisory lock on the
// file "<name>-<uid>.lock" in the user's runtime folder, so it goes away with
// the process however that ends, and programs started from this one do not
// inherit it. When the lock file cannot be made at all, the claim is granted:
// better to run twice than not at all.
class SingleInstance {
  public:
    explicit SingleInstance(std::string_view programName,
                            const std::string& folder = runtimeFolder());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another process of this user holds the claim.
    bool isOnlyInstance() const { return onlyInstance_; }

    // XDG_RUNTIME_DIR when set and not empty, else the temporary folder.
    static std::string runtimeFolder();

  private:
    int fd_ = -1;
    bool onlyInstance_ = true;
};

}  // namespace tractview::sys
