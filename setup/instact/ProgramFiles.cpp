/*
 * C helpers for setup scripts. ExecuteProgram turns the name into a file-system path, moves into
 * the program's folder and starts the command line. FindThisFile checks a wildcard pattern for any
 * match. Both answer 1 or 0, and any exception becomes 0.
 */
#include <unistd.h>

#include <string>

#include "platform/sys/FileSearch.h"
#include "platform/sys/FileSystemPath.h"
#include "platform/sys/ProcessStart.h"
#include "setup/instact/instact.h"

extern "C" int ExecuteProgram(const char* program, const char* arguments, int wait) {
    if (program == nullptr || *program == '\0') {
        return 0;
    }
    try {
        std::string path = tractview::sys::toFileSystemPath(program);
        // A name with no slash, such as "sh", keeps the current folder and is started as given.
        size_t separator = path.rfind('/');
        if (separator != std::string::npos) {
            // The program's folder becomes this process's current folder and
            // stays so, as setup scripts that call this expect.
            std::string folder = separator == 0 ? "/" : path.substr(0, separator);
            if (::chdir(folder.c_str()) != 0) {
                return 0;
            }
        }
        // The arguments are appended after one blank without being split here; a null arguments
        // pointer leaves the path and a trailing blank.
        std::string commandLine = path + " " + (arguments == nullptr ? "" : arguments);
        return tractview::sys::startCommandLine(commandLine, wait != 0) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

extern "C" int FindThisFile(const char* pattern) {
    if (pattern == nullptr || *pattern == '\0') {
        return 0;
    }
    try {
        return tractview::sys::anyFileMatches(tractview::sys::toFileSystemPath(pattern)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
