// A spatial index stored as a pair of files beside the data it indexes.
//
// The first file (the path the caller names) holds a header — magic number,
// version, grid size, counts and extent — then a grid of bins over the extent,
// each listing the entries whose bounds overlap it; entries that overlap many
// bins go to one shared overflow bin instead. The companion file (the same
// path with its last character replaced by 'x') holds the entries: record
// number and bounds. All numbers are little-endian.
//
// Index files are never trusted: one that is missing, truncated or
// inconsistent in any way does not open, and the caller rebuilds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/framework/RecNumSet.h"
#include "plugins/framework/Shapes.h"

class BinIndex {
  public:
    static std::string CompanionPath(const std::string& path);
    // True when both files exist and hold a sound index.
    static bool IndexExists(const std::string& path);
    // Deletes both files; missing files are not an error.
    static void RemoveFiles(const std::string& path);

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_open; }

    long GetRecordCount() const { return m_recordCount; }
    long GetEntryCount() const { return static_cast<long>(m_entries.size()); }
    const ERectangle& GetExtent() const { return m_extent; }

    // Sets `result` (sized to the record count) to the records whose bounds
    // touch `rect`. False when the index is not open.
    bool Search(const ERectangle& rect, RecNumSet& result) const;

    struct Entry {
        std::int32_t id;
        ERectangle bounds;
    };

  private:
    bool m_open = false;
    long m_recordCount = 0;
    std::uint32_t m_columns = 0;
    std::uint32_t m_rows = 0;
    ERectangle m_extent;
    std::vector<std::uint32_t> m_binStarts;  // bins + overflow + 1 offsets into m_references
    std::vector<std::uint32_t> m_references;
    std::vector<Entry> m_entries;
};

class BinIndexBuilder {
  public:
    // `recordCount`: the highest record number that may be added.
    BinIndexBuilder(long recordCount, const ERectangle& extent);

    // False for a record number outside 1..recordCount or bounds that are not
    // finite or not ordered.
    bool Add(long id, const ERectangle& bounds);
    // Writes both files; on failure neither is left behind.
    bool Finish(const std::string& path);

  private:
    long m_recordCount;
    ERectangle m_extent;
    std::vector<BinIndex::Entry> m_entries;
};
