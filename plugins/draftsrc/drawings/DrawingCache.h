#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plugins/draftsrc/drawings/OpenDrawing.h"

namespace draftsrc {

// Shares one loaded drawing between every table open on the same file.
// Entries are told apart by the file they were read from (its device and
// inode): a.dxf and A.dxf are two drawings where names differ by case, while
// one file reached through two spellings of its path is one.
class DrawingCache {
  public:
    explicit DrawingCache(DrawingReaders readers = StandardDrawingReaders());
    DrawingCache(const DrawingCache&) = delete;
    DrawingCache& operator=(const DrawingCache&) = delete;

    // The drawing of the file, read on the first use; null when no reader
    // makes a drawing of it (nothing is kept then). A file read whole and
    // read by default are two drawings.
    CadDrawing* AcquireDrawing(const std::string& path, std::string* error = nullptr,
                               const CadReadOptions& options = {});
    // Gives one use back; the last use releases the drawing. Unknown
    // drawings are ignored.
    void ReleaseDrawingUse(CadDrawing* drawing);

    // Uses of a drawing held here, 0 for any other.
    int UseCount(const CadDrawing* drawing) const;

  private:
    struct Entry {
        std::string key;
        std::unique_ptr<CadDrawing> drawing;
        int uses = 0;
    };

    // Counts one more use of the drawing held under the key, if any; the
    // caller holds the lock.
    CadDrawing* UseHeld(const std::string& key);

    DrawingReaders readers_;
    std::once_flag libraryInitialised_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// The process-wide cache the feature tables use.
DrawingCache& ProcessDrawingCache();
CadDrawing* AcquireDrawing(const std::string& path);
void ReleaseDrawingUse(CadDrawing* drawing);

}  // namespace draftsrc
