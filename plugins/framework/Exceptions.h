// Exceptions the framework and plug-ins raise at their boundaries.
#pragma once

#include <stdexcept>
#include <string>

class EException : public std::runtime_error {
  public:
    explicit EException(const std::string& message) : std::runtime_error(message) {}
};

// A file operation that failed, with a cause code callers can tell apart and
// the operating system's error number (-1 when there is none).
class EFileException : public EException {
  public:
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        hardIO = 10,
        endOfFile = 14,
    };

    EFileException(int cause, long osError, const std::string& fileName = {});

    int m_cause;
    long m_lOsError;
    std::string m_strFileName;

    static const char* CauseText(int cause);
};
