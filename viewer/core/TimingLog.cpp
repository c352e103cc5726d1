/*
 * Provides the timing values and file writes for the profiling logs. timerSeconds reads the clock
 * and formatSingle turns a float into text. LoadLog holds one truncated file open and writes
 * pipe-separated lines, appendDrawLog reopens its file for each tab-separated line, and deleteFile
 * removes a log without reporting errors.
 */
#include "viewer/core/TimingLog.h"

#include <QTime>
#include <charconv>
#include <filesystem>

#include "platform/sys/FileSystemPath.h"

namespace tractview::core {

float timerSeconds() {
    // The value restarts at zero at midnight. Near 86399 s a float steps by about 0.008 s.
    return float(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0f;
}

std::string formatSingle(float value) {
    char buffer[32];
    // Without a format argument, to_chars gives the shortest text that reads back as the same
    // float, choosing fixed or scientific form. 32 chars is enough for any float.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (const auto e = text.find('e'); e != std::string::npos) {
        // 1e-05 is written 1E-05, as the general number format writes exponents.
        text[e] = 'E';
    }
    return text;
}

LoadLog::LoadLog(const std::string& storedPath)
    : out_(sys::toFileSystemPath(storedPath), std::ios::binary | std::ios::trunc) {}

void LoadLog::write(std::string_view layerName, float seconds) {
    if (out_) {
        // Flushing after each line puts it in the file before the next layer is timed.
        out_ << layerName << '|' << formatSingle(seconds) << "\r\n";
        out_.flush();
    }
}

void appendDrawLog(const std::string& storedPath, std::string_view layerName, float seconds) {
    std::ofstream out(sys::toFileSystemPath(storedPath), std::ios::binary | std::ios::app);
    if (out) {
        // If the file cannot be opened for appending, the entry is dropped silently.
        out << layerName << '\t' << formatSingle(seconds) << "\r\n";
    }
}

void deleteFile(const std::string& storedPath) {
    std::error_code ec;
    // The error_code overload does not throw, so a missing file or a failed removal is ignored.
    std::filesystem::remove(sys::toFileSystemPath(storedPath), ec);
}

}  // namespace tractview::core
