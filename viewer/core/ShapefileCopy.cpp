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

// A target about to be replaced: the new file written beside it, and the old file kept
// aside (under a second name, by a hard link or else a copy) while the renames run.
struct Replacement {
    std::string temporary;
    fs::path target;
    std::string kept;  // empty when there was no old file
};

bool keepAside(Replacement& r) {
    std::error_code ec;
    if (!fs::exists(r.target, ec)) {
        return !ec;
    }
    r.kept = makeTemporaryBeside(r.target);
    if (r.kept.empty()) {
        return false;
    }
    fs::remove(r.kept, ec);
    fs::create_hard_link(r.target, r.kept, ec);
    if (ec) {  // a file system without hard links
        ec.clear();
        fs::copy_file(r.target, r.kept, fs::copy_options::overwrite_existing, ec);
    }
    return !ec;
}

// Puts back what the first `renamed` replacements replaced, then removes every file
// this copy made.
void undo(std::vector<Replacement>& replacements, std::size_t renamed, profile::FileOps& ops) {
    std::error_code ignored;
    for (std::size_t i = 0; i < renamed; ++i) {
        Replacement& r = replacements[i];
        if (r.kept.empty()) {
            fs::remove(r.target, ignored);
        } else if (ops.rename(r.kept.c_str(), r.target.c_str()) == 0) {
            r.kept.clear();
        }
    }
    for (const Replacement& r : replacements) {
        fs::remove(r.temporary, ignored);
        if (!r.kept.empty()) {
            fs::remove(r.kept, ignored);
        }
    }
}

}  // namespace

bool copyLayerFiles(const std::vector<std::string>& files, const std::string& targetFolder,
                    profile::FileOps& ops) {
    std::error_code ec;
    std::vector<Replacement> replacements;
    const auto fail = [&](std::size_t renamed) {
        undo(replacements, renamed, ops);
        return false;
    };
    for (const std::string& file : files) {
        const fs::path source(file);
        const fs::path target = fs::path(targetFolder) / source.filename();
        if (!fs::is_regular_file(source, ec) ||
            (fs::exists(target, ec) && fs::equivalent(source, target, ec))) {
            return fail(0);
        }
        const std::string temporary = makeTemporaryBeside(target);
        if (temporary.empty()) {
            return fail(0);
        }
        replacements.push_back({temporary, target, {}});
        if (!fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec)) {
            return fail(0);
        }
        fs::permissions(temporary, fs::status(source, ec).permissions(), ec);
        if (!keepAside(replacements.back())) {
            return fail(0);
        }
    }
    for (std::size_t i = 0; i < replacements.size(); ++i) {
        const Replacement& r = replacements[i];
        if (ops.rename(r.temporary.c_str(), r.target.c_str()) != 0) {
            return fail(i);
        }
    }
    std::error_code ignored;
    for (const Replacement& r : replacements) {
        if (!r.kept.empty()) {
            fs::remove(r.kept, ignored);
        }
    }
    return true;
}

}  // namespace tractview::core
