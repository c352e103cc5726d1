#include "platform/sys/ProcessStart.h"

#include "platform/sys/CommandLine.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace tractview::sys {

namespace {

void waitForChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
}

// The spawn settings for one start: the child's working folder, and signals
// as a fresh program expects them (none blocked, SIGPIPE not ignored), whatever
// this process has set for itself.
class SpawnSetup {
  public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool changeFolder(const std::string& folder) {
        return posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str()) == 0;
    }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

}  // namespace

bool startProgram(const std::vector<std::string>& arguments, bool waitForExit,
                  const std::string& workingDir) {
    if (arguments.empty() || arguments.front().empty()) {
        return false;
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    SpawnSetup setup;
    if (!workingDir.empty() && !setup.changeFolder(workingDir)) {
        return false;
    }
    // glibc's posix_spawn reports a failed exec (or chdir) as its result, so a
    // program that cannot run is never mistaken for one that started.
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], setup.actions(), setup.attributes(), argv.data(), environ) !=
        0) {
        return false;
    }
    if (waitForExit) {
        waitForChild(pid);
    } else {
        try {
            std::thread(waitForChild, pid).detach();
        } catch (const std::system_error&) {
            // No thread to reap it: the ended program stays a zombie until we exit.
        }
    }
    return true;
}

bool startCommandLine(std::string_view commandLine, bool waitForExit,
                      const std::string& workingDir) {
    return startProgram(splitCommandLine(commandLine), waitForExit, workingDir);
}

}  // namespace tractview::sys
