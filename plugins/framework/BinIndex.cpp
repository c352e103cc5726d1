/*
 * Reads, queries and writes a grid-based spatial index kept in two files: the bin file and its
 * companion entry file. BinIndexBuilder collects record bounds through Add. Finish then sizes a
 * grid from the entry count, assigns each entry to the cells its bounds cover or to the overflow
 * bin, and writes the entry file before the bin file. BinIndex::Open reads both files and checks
 * every count, offset and reference against the others before replacing its state, so a failed
 * Open leaves the index closed. Search scans the cells a rectangle covers plus the overflow bin.
 */
#include "plugins/framework/BinIndex.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "plugins/framework/BinIndexFormat.h"

using namespace binindex;

namespace {

// Reads a whole file, refusing one larger than `maxSize` (its header has told
// how large it must be).
bool ReadFile(const std::string& path, std::size_t expectedMin, std::size_t maxSize,
              std::string& data) {
    // The size is checked before any buffer is allocated, so a file of the wrong size is refused
    // without being read; a filesystem error also returns false.
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    if (error || size < expectedMin || size > maxSize)
        return false;
    std::ifstream in(path, std::ios::binary);
    data.resize(static_cast<std::size_t>(size));
    // A short read, such as a file truncated after its size was taken, fails either the stream
    // state or the gcount comparison.
    return in.read(data.data(), static_cast<std::streamsize>(size)) &&
           in.gcount() == static_cast<std::streamsize>(size);
}

const unsigned char* Bytes(const std::string& data, std::size_t offset) {
    return reinterpret_cast<const unsigned char*>(data.data()) + offset;
}

}  // namespace

// Replaces the last character with 'x', so data.dat pairs with data.dax. A path already ending in
// 'x' gets an extra 'x' instead (map.idx becomes map.idxx), so the two paths never coincide; an
// empty path or one ending in '/' also gets an 'x' appended.
std::string BinIndex::CompanionPath(const std::string& path) {
    if (path.empty() || path.back() == 'x' || path.back() == 'X' || path.back() == '/')
        return path + "x";
    std::string companion = path;
    companion.back() = 'x';
    return companion;
}

// Runs all of Open's validation on a throwaway index.
bool BinIndex::IndexExists(const std::string& path) {
    BinIndex index;
    return index.Open(path);
}

void BinIndex::RemoveFiles(const std::string& path) {
    std::error_code error;
    // Errors are ignored so that a missing first file does not stop the companion from being
    // removed.
    std::filesystem::remove(path, error);
    std::filesystem::remove(CompanionPath(path), error);
}

bool BinIndex::Open(const std::string& path) {
    // Closing first means every early return below leaves the index closed rather than still
    // holding a previous index.
    Close();
    std::string header;
    // Only the lower bound is known before the header is parsed; the exact size is checked once
    // the counts have been read.
    if (!ReadFile(path, kBinHeaderSize, SIZE_MAX, header))
        return false;
    const unsigned char* h = Bytes(header, 0);
    if (std::memcmp(h, kBinMagic, sizeof kBinMagic) != 0 || GetU32(h + 8) != kVersion)
        return false;
    // After the 8-byte magic, the header holds the version at 8, columns at 12, rows at 16, and
    // the entry, record and reference counts at 20, 24 and 28, then the extent as four doubles
    // from 32.
    std::uint32_t columns = GetU32(h + 12), rows = GetU32(h + 16);
    std::uint32_t entryCount = GetU32(h + 20), recordCount = GetU32(h + 24);
    std::uint32_t referenceCount = GetU32(h + 28);
    ERectangle extent(GetF64(h + 32), GetF64(h + 40), GetF64(h + 48), GetF64(h + 56));
    // The record count must fit the signed 32-bit ids that entries store.
    if (columns < 1 || rows < 1 || columns > kMaxGridSide || rows > kMaxGridSide ||
        recordCount > 0x7FFFFFFF || !IsSoundRectangle(extent))
        return false;
    std::uint64_t bins = std::uint64_t{columns} * rows + 1;  // the grid and the overflow bin
    // With a 2 by 2 grid there are 5 bins and 6 start offsets, so the file must be exactly 64 + 24
    // + 4 times the reference count bytes long.
    std::uint64_t expected = kBinHeaderSize + 4 * (bins + 1) + 4 * std::uint64_t{referenceCount};
    if (header.size() != expected)
        return false;

    std::string entries;
    // The header's entry count fixes the largest companion size accepted, so an oversized file is
    // refused before it is read.
    if (!ReadFile(CompanionPath(path), kEntryHeaderSize,
                  kEntryHeaderSize + kEntrySize * std::size_t{entryCount}, entries))
        return false;
    const unsigned char* e = Bytes(entries, 0);
    // The entry count is stored in both files, and the two must agree.
    if (std::memcmp(e, kEntryMagic, sizeof kEntryMagic) != 0 || GetU32(e + 8) != kVersion ||
        GetU32(e + 12) != entryCount ||
        entries.size() != kEntryHeaderSize + kEntrySize * std::size_t{entryCount})
        return false;

    // Offsets must not decrease, must stay within the reference list, and must start at 0 and end
    // at the reference count, so each bin's slice from starts[i] to starts[i+1] is a range Search
    // can walk without further checks.
    std::vector<std::uint32_t> starts(static_cast<std::size_t>(bins + 1));
    for (std::size_t i = 0; i < starts.size(); ++i) {
        starts[i] = GetU32(h + kBinHeaderSize + 4 * i);
        if (starts[i] > referenceCount || (i > 0 && starts[i] < starts[i - 1]))
            return false;
    }
    if (starts.front() != 0 || starts.back() != referenceCount)
        return false;
    std::vector<std::uint32_t> references(referenceCount);
    // The references follow the start offsets directly, and each one must name an existing entry.
    const unsigned char* r = h + kBinHeaderSize + 4 * starts.size();
    for (std::size_t i = 0; i < references.size(); ++i) {
        references[i] = GetU32(r + 4 * i);
        if (references[i] >= entryCount)
            return false;
    }
    std::vector<Entry> list(entryCount);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const unsigned char* p = e + kEntryHeaderSize + kEntrySize * i;
        std::uint32_t id = GetU32(p);
        list[i].id = static_cast<std::int32_t>(id);
        list[i].bounds = ERectangle(GetF64(p + 4), GetF64(p + 12), GetF64(p + 20), GetF64(p + 28));
        // Record numbers must lie in 1 to the record count, and bounds must be finite and ordered.
        if (id < 1 || id > recordCount || !IsSoundRectangle(list[i].bounds))
            return false;
    }

    // State is replaced only after every check has passed.
    m_columns = columns;
    m_rows = rows;
    m_extent = extent;
    m_recordCount = static_cast<long>(recordCount);
    m_binStarts = std::move(starts);
    m_references = std::move(references);
    m_entries = std::move(list);
    m_open = true;
    return true;
}

void BinIndex::Close() {
    m_open = false;
    m_recordCount = 0;
    m_columns = m_rows = 0;
    m_extent = ERectangle();
    m_binStarts.clear();
    m_references.clear();
    m_entries.clear();
}

bool BinIndex::Search(const ERectangle& rect, RecNumSet& result) const {
    // The result is reset even when the index is closed, so a caller never keeps a stale set.
    result = RecNumSet(m_recordCount);
    if (!m_open)
        return false;
    // A NaN or inverted query rectangle matches nothing but still counts as a successful search.
    if (!IsSoundRectangle(rect))
        return true;
    auto scanBin = [&](std::size_t bin) {
        for (std::uint32_t i = m_binStarts[bin]; i < m_binStarts[bin + 1]; ++i) {
            // An entry listed in several scanned bins is added once for each of those bins.
            const Entry& entry = m_entries[m_references[i]];
            if (entry.bounds.Intersects(rect))
                result.Add(entry.id);
        }
    };
    // The builder grows the extent over every entry, so a rectangle outside
    // it finds nothing.
    if (!rect.Intersects(m_extent))
        return true;
    // Cell clamps the corners into the grid, so a rectangle lying partly outside the extent scans
    // only the edge cells it reaches.
    CellRange cells = CellsOf(rect, m_extent, m_columns, m_rows);
    for (std::uint32_t row = cells.row0; row <= cells.row1; ++row) {
        for (std::uint32_t col = cells.col0; col <= cells.col1; ++col)
            scanBin(std::size_t{row} * m_columns + col);
    }
    // m_binStarts holds one offset per bin plus a closing offset, so the overflow bin, which is
    // the last bin, starts at size() - 2.
    scanBin(m_binStarts.size() - 2);  // the overflow bin
    return true;
}

BinIndexBuilder::BinIndexBuilder(long recordCount, const ERectangle& extent)
    : m_recordCount(recordCount), m_extent(extent) {}

bool BinIndexBuilder::Add(long id, const ERectangle& bounds) {
    if (id < 1 || id > m_recordCount || id > 0x7FFFFFFF || !IsSoundRectangle(bounds))
        return false;
    m_entries.push_back({static_cast<std::int32_t>(id), bounds});
    return true;
}

bool BinIndexBuilder::Finish(const std::string& path) {
    // The record count is written as an unsigned 32-bit field and read back into a long, so it
    // must fall within 0 to 0x7FFFFFFF.
    if (m_recordCount < 0 || m_recordCount > 0x7FFFFFFF)
        return false;
    // The grid covers the extent given, grown to cover every entry.
    ERectangle extent = IsSoundRectangle(m_extent) ? m_extent : ERectangle();
    for (const auto& entry : m_entries)
        extent.Union(entry.bounds);
    if (!IsSoundRectangle(extent))
        return false;
    // The grid aims at about four entries per cell: 400 entries give ceil(sqrt(100)) = 10, a 10 by
    // 10 grid, while no entries give 0, which is raised to 1.
    auto side = static_cast<std::uint32_t>(
        std::clamp(std::ceil(std::sqrt(m_entries.size() / 4.0)), 1.0, double{kMaxGridSide}));
    // A zero-width or zero-height extent collapses that axis to one column or row, which matches
    // Cell placing everything in cell 0 in that case.
    std::uint32_t columns = extent.Width() > 0 ? side : 1;
    std::uint32_t rows = extent.Height() > 0 ? side : 1;
    std::size_t gridBins = std::size_t{columns} * rows;

    // The extra last bin is the overflow bin.
    std::vector<std::vector<std::uint32_t>> bins(gridBins + 1);
    for (std::uint32_t i = 0; i < m_entries.size(); ++i) {
        CellRange cells = CellsOf(m_entries[i].bounds, extent, columns, rows);
        // An entry covering more than kMaxBinsPerEntry cells, say 5 columns by 4 rows = 20, is
        // listed once in the overflow bin instead of 20 times.
        if (cells.Count() > kMaxBinsPerEntry) {
            bins[gridBins].push_back(i);
            continue;
        }
        for (std::uint32_t row = cells.row0; row <= cells.row1; ++row) {
            for (std::uint32_t col = cells.col0; col <= cells.col1; ++col)
                bins[std::size_t{row} * columns + col].push_back(i);
        }
    }

    // The bin file is built in the order Open reads it: magic, version, columns, rows, entry,
    // record and reference counts, extent, start offsets, then references.
    std::string binFile(kBinMagic, sizeof kBinMagic);
    std::uint32_t referenceCount = 0;
    for (const auto& bin : bins)
        referenceCount += static_cast<std::uint32_t>(bin.size());
    PutU32(binFile, kVersion);
    PutU32(binFile, columns);
    PutU32(binFile, rows);
    PutU32(binFile, static_cast<std::uint32_t>(m_entries.size()));
    PutU32(binFile, static_cast<std::uint32_t>(m_recordCount));
    PutU32(binFile, referenceCount);
    for (double value : {extent.minX, extent.minY, extent.maxX, extent.maxY})
        PutF64(binFile, value);
    // Each bin's start is the running total of the bin sizes before it; the offset written after
    // the loop equals referenceCount and closes the last bin.
    std::uint32_t offset = 0;
    for (const auto& bin : bins) {
        PutU32(binFile, offset);
        offset += static_cast<std::uint32_t>(bin.size());
    }
    PutU32(binFile, offset);
    for (const auto& bin : bins) {
        for (std::uint32_t reference : bin)
            PutU32(binFile, reference);
    }

    // Entries are written in Add order, which is the order the references index into.
    std::string entryFile(kEntryMagic, sizeof kEntryMagic);
    PutU32(entryFile, kVersion);
    PutU32(entryFile, static_cast<std::uint32_t>(m_entries.size()));
    for (const auto& entry : m_entries) {
        PutU32(entryFile, static_cast<std::uint32_t>(entry.id));
        for (double value :
             {entry.bounds.minX, entry.bounds.minY, entry.bounds.maxX, entry.bounds.maxY})
            PutF64(entryFile, value);
    }

    auto write = [](const std::string& file, const std::string& data) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        out.close();
        // Closing before checking the stream catches errors raised while flushing buffered data.
        return !out.fail();
    };
    // The bin file is written only after the companion succeeds, and on any failure both paths are
    // deleted, so no half-written pair is left behind.
    if (!write(BinIndex::CompanionPath(path), entryFile) || !write(path, binFile)) {
        BinIndex::RemoveFiles(path);
        return false;
    }
    return true;
}
