#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/framework/FrameworkFuzzTargets.h"
#include "plugins/framework/BinIndex.h"

namespace {

// One private folder per process for the file pair, removed at exit.
class IndexFolder {
  public:
    IndexFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tractview-binfuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_folder = pattern;
    }
    ~IndexFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    std::string IndexPath() const { return m_folder + "/index.abn"; }

  private:
    std::string m_folder;
};

void Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

int FuzzBinIndex(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    std::size_t binLength = std::size_t{data[0]} | std::size_t{data[1]} << 8 |
                            std::size_t{data[2]} << 16 | std::size_t{data[3]} << 24;
    data += 4;
    size -= 4;
    if (binLength > size)
        binLength = size;
    static const IndexFolder folder;
    const std::string path = folder.IndexPath();
    Write(path, data, binLength);
    Write(BinIndex::CompanionPath(path), data + binLength, size - binLength);

    BinIndex index;
    if (!index.Open(path))
        return 0;
    RecNumSet found;
    const ERectangle extent = index.GetExtent();
    index.Search(extent, found);
    index.Search(ERectangle(extent.minX, extent.minY, extent.minX, extent.minY), found);
    index.Search(ERectangle(-1e308, -1e308, 1e308, 1e308), found);
    return 0;
}
