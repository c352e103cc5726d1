#include "plugins/draftsrc/drawings/DrawingCache.h"

#include <algorithm>
#include <string>

namespace draftsrc {

DrawingCache::DrawingCache(DrawingReaders readers) : readers_(std::move(readers)) {}

CadDrawing* DrawingCache::AcquireDrawing(const std::string& path, std::string* error,
                                         const CadReadOptions& options) {
    return AcquireDrawing(path, tractview::sys::fileStampOf(path), error, options);
}

CadDrawing* DrawingCache::AcquireDrawing(const std::string& path,
                                         const std::optional<FileStamp>& stamp, std::string* error,
                                         const CadReadOptions& options) {
    InitialiseLibraryOnce();
    Key key{stamp, stamp ? std::string() : path, options.whole};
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
    entries_.push_back({std::move(key), std::move(drawing), 1});
    return entries_.back().drawing.get();
}

// A flag under a lock rather than std::call_once, which calls into the
// kernel once per cache even when no one waits.
void DrawingCache::InitialiseLibraryOnce() {
    std::lock_guard lock(libraryLock_);
    if (libraryInitialised_) {
        return;
    }
    if (readers_.initialiseLibrary) {
        readers_.initialiseLibrary();
    }
    libraryInitialised_ = true;
}

CadDrawing* DrawingCache::UseHeld(const Key& key) {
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
