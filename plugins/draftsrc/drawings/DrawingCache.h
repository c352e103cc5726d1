#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sys/FileStamp.h"
#include "plugins/draftsrc/drawings/OpenDrawing.h"

namespace draftsrc {

using tractview::sys::FileStamp;

// Shares one loaded drawing between every table open on the same file.
// Entries are told apart by the file they were read from (its device and
// inode) as it was when read (its size and time of change): a.dxf and A.dxf
// are two drawings where names differ by case, one file reached through two
// spellings of its path is one, and a file changed since its drawing was read
// is read again for the tables that come after the change.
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
    // The same for a caller that has just taken the file's stamp, so that the
    // file is not looked at again when its drawing is held.
    CadDrawing* AcquireDrawing(const std::string& path, const std::optional<FileStamp>& stamp,
                               std::string* error, const CadReadOptions& options);
    // Gives one use back; the last use releases the drawing. Unknown
    // drawings are ignored.
    void ReleaseDrawingUse(CadDrawing* drawing);

    // Uses of a drawing held here, 0 for any other.
    int UseCount(const CadDrawing* drawing) const;

  private:
    // The file's stamp; the path itself only where nothing was there to
    // stamp (a reader may still make a drawing of it).
    struct Key {
        std::optional<FileStamp> stamp;
        std::string path;
        bool whole = false;

        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        std::unique_ptr<CadDrawing> drawing;
        int uses = 0;
    };

    // Counts one more use of the drawing held under the key, if any; the
    // caller holds the lock.
    CadDrawing* UseHeld(const Key& key);
    void InitialiseLibraryOnce();

    DrawingReaders readers_;
    std::mutex libraryLock_;
    bool libraryInitialised_ = false;  // guarded by libraryLock_
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// The process-wide cache the feature tables use.
DrawingCache& ProcessDrawingCache();
CadDrawing* AcquireDrawing(const std::string& path);
void ReleaseDrawingUse(CadDrawing* drawing);

}  // namespace draftsrc
