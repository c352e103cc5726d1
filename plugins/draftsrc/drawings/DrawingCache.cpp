#include "plugins/draftsrc/drawings/DrawingCache.h"

#include <algorithm>
#include <string>

#include <sys/stat.h>

namespace draftsrc {

namespace {

// The file's identity, so that one file reached through any spelling of
// its path (".." parts, symbolic or hard links) is one drawing. One stat is
// all it costs, where resolving the path would read every folder on it.
std::string CacheKey(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return "path:" + path;
    }
    return "file:" + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

}  // namespace

DrawingCache::DrawingCache(DrawingReaders readers) : readers_(std::move(readers)) {}

CadDrawing* DrawingCache::AcquireDrawing(const std::string& path, std::string* error,
                                         const CadReadOptions& options) {
    std::call_once(libraryInitialised_, [this] {
        if (readers_.initialiseLibrary) {
            readers_.initialiseLibrary();
        }
    });
    const std::string key = CacheKey(path) + (options.whole ? ":whole" : "");
    {
        std::lock_guard lock(mutex_);
        if (CadDrawing* held = UseHeld(key)) {
            return held;
        }
    }
    // Read outside the lock so that drawings of other files load meanwhile.
    std::unique_ptr<CadDrawing> drawing = OpenDrawing(path, readers_, error, options);
    if (!drawing) {
        return nullptr;
    }
    std::lock_guard lock(mutex_);
    if (CadDrawing* held = UseHeld(key)) {  // another caller read the same file meanwhile
        return held;
    }
    entries_.push_back({key, std::move(drawing), 1});
    return entries_.back().drawing.get();
}

CadDrawing* DrawingCache::UseHeld(const std::string& key) {
    for (Entry& entry : entries_) {
        if (entry.key == key) {
            ++entry.uses;
            return entry.drawing.get();
        }
    }
    return nullptr;
}

void DrawingCache::ReleaseDrawingUse(CadDrawing* drawing) {
    std::unique_ptr<CadDrawing> released;  // freed after the lock is left
    std::lock_guard lock(mutex_);
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [drawing](const Entry& e) {
        return e.drawing.get() == drawing;
    });
    if (entry == entries_.end() || drawing == nullptr) {
        return;
    }
    if (--entry->uses <= 0) {
        released = std::move(entry->drawing);
        entries_.erase(entry);
    }
}

int DrawingCache::UseCount(const CadDrawing* drawing) const {
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_) {
        if (entry.drawing.get() == drawing && drawing != nullptr) {
            return entry.uses;
        }
    }
    return 0;
}

DrawingCache& ProcessDrawingCache() {
    static DrawingCache cache;
    return cache;
}

CadDrawing* AcquireDrawing(const std::string& path) {
    return ProcessDrawingCache().AcquireDrawing(path);
}

void ReleaseDrawingUse(CadDrawing* drawing) {
    ProcessDrawingCache().ReleaseDrawingUse(drawing);
}

}  // namespace draftsrc
