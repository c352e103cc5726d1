/*
 * Turns a file exception's cause code into text and builds the exception message from it, prefixed
 * by the file name when one is given.
 */
#include "plugins/framework/Exceptions.h"

const char* EFileException::CauseText(int cause) {
    switch (cause) {
        case none:
            return "no error";
        case fileNotFound:
            return "file not found";
        case badPath:
            return "bad path";
        case tooManyOpenFiles:
            return "too many open files";
        case accessDenied:
            return "access denied";
        case invalidFile:
            return "invalid file";
        case hardIO:
            return "hardware input/output error";
        case endOfFile:
            return "unexpected end of file";
        default:
            // genericException and every code not listed above fall here.
            return "file error";
    }
}

EFileException::EFileException(int cause, long osError, const std::string& fileName)
    : EException(fileName.empty() ? std::string(CauseText(cause))
                                  : fileName + ": " + CauseText(cause)),
      m_cause(cause),
      m_lOsError(osError),
      m_strFileName(fileName) {}
