#include "viewer/core/ShapefileCopy.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/sys/FileSystemPath.h"

namespace tractview::core {

namespace fs = std::filesystem;

std::vector<std::string> layerFiles(const std::string& folder, const std::string& dataset,
                                    bool isImage) {
    const std::string base = folder + "\\" + dataset;
    if (isImage) {
        return {sys::toFileSystemPath(base)};
    }
    std::vector<std::string> files;
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        files.push_back(sys::toFileSystemPath(base + ext));
    }
    std::error_code ec;
    for (const char* ext : {".prj", ".cpg"}) {
        if (const std::string file = sys::toFileSystemPath(base + ext);
            fs::is_regular_file(file, ec)) {
            files.push_back(file);
        }
    }
    return files;
}

namespace {

// A new, empty file beside `target` that no one else uses; empty when none can be made.
std::string makeTemporaryBeside(const fs::path& target) {
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        return {};
    }
    ::close(fd);
    return pattern;
}

}  // namespace

bool copyLayerFiles(const std::vector<std::string>& files, const std::string& targetFolder) {
    std::error_code ec;
    std::vector<std::pair<std::string, fs::path>> written;  // temporary, target
    const auto discard = [&written] {
        std::error_code ignored;
        for (const auto& [temporary, target] : written) {
            fs::remove(temporary, ignored);
        }
        return false;
    };
    for (const std::string& file : files) {
        const fs::path source(file);
        const fs::path target = fs::path(targetFolder) / source.filename();
        if (!fs::is_regular_file(source, ec) ||
            (fs::exists(target, ec) && fs::equivalent(source, target, ec))) {
            return discard();
        }
        const std::string temporary = makeTemporaryBeside(target);
        if (temporary.empty()) {
            return discard();
        }
        written.emplace_back(temporary, target);
        if (!fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec)) {
            return discard();
        }
        fs::permissions(temporary, fs::status(source, ec).permissions(), ec);
    }
    for (const auto& [temporary, target] : written) {
        fs::rename(temporary, target, ec);
        if (ec) {
            return discard();
        }
    }
    return true;
}

}  // namespace tractview::core
