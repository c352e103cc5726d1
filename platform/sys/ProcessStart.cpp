#include "platform/sys/ProcessStart.h"

#include "platform/sys/CommandLine.h"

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

// Owns a file-actions object for the length of one spawn.
class SpawnActions {
  public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    bool changeFolder(const std::string& folder) {
        return posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str()) == 0;
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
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

    SpawnActions actions;
    if (!workingDir.empty() && !actions.changeFolder(workingDir)) {
        return false;
    }
    // glibc's posix_spawn reports a failed exec (or chdir) as its result, so a
    // program that cannot run is never mistaken for one that started.
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], actions.get(), nullptr, argv.data(), environ) != 0) {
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
