#include "fuzz/cad/CadTablesWalk.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "plugins/draftsrc/drawings/DrawingCache.h"
#include "plugins/draftsrc/source/CadFeatureKind.h"
#include "plugins/draftsrc/source/CadTable.h"
#include "plugins/framework/RecordSet.h"
#include "plugins/framework/Shapes.h"

namespace draftsrc::fuzz {

namespace {

namespace fs = std::filesystem;

// A record set walks each feature once; more steps than this mean a loop.
constexpr long kMaxSteps = 10'000'000;

// The tables find their drawing by a file in a folder, so an empty file of
// each name stands in one folder of the process's own; the drawing itself
// comes from memory through the tables' cache.
class StandInFolder {
  public:
    StandInFolder() {
        std::string pattern = (fs::temp_directory_path() / "cadtables-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
    }
    ~StandInFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // The folder, with an empty file of the name in it.
    std::string WithFile(const std::string& name) const {
        const fs::path file = path_ / name;
        if (!fs::exists(file)) {
            std::ofstream created(file);
        }
        return path_.string();
    }

  private:
    fs::path path_;
};

double Touch(const ERectangle& r) {
    return r.minX + r.minY + r.maxX + r.maxY;
}

double WalkRecords(ERecordSet& records, int fieldCount) {
    double sum = 0;
    long steps = 0;
    for (bool more = records.MoveFirst(); more && !records.IsEOF(); more = records.MoveNext()) {
        if (++steps > kMaxSteps) {
            __builtin_trap();
        }
        if (const std::unique_ptr<EShape> shape = records.GetShape()) {
            sum += shape->IsEmpty() ? 0 : Touch(shape->GetExtent());
        }
        for (int i = 0; i < fieldCount; ++i) {
            std::string text;
            double number = 0;
            sum += records.QueryStringAt(i, text) ? static_cast<double>(text.size()) : 0;
            sum += records.QueryRealAt(i, number) ? number : 0;
        }
    }
    return sum;
}

}  // namespace

void WalkCadTables(std::unique_ptr<CadDrawing> drawing, const std::string& fileName) {
    static const StandInFolder folder;
    const std::string path = folder.WithFile(fileName);

    // Every table shares the one drawing, which the cache hands out once.
    auto pending = std::make_shared<std::unique_ptr<CadDrawing>>(std::move(drawing));
    DrawingReaders readers;
    readers.readDxf = readers.readDgn = [pending](const std::string&, const CadReadOptions&) {
        return std::move(*pending);
    };
    // DWG drawings come through the reader the cache asks for by their name.
    readers.readLibrary = [pending](const std::string&, int32_t, const CadReadOptions&,
                                    std::string&) { return std::move(*pending); };
    DrawingCache cache(readers);

    std::vector<std::unique_ptr<CadTable>> tables;
    double sum = 0;
    for (const int32_t kind : {kCadPoints, kCadLines, kCadAreas, kCadTexts}) {
        auto& table =
            *tables.emplace_back(std::make_unique<CadTable>(nullptr, path, fileName, kind, cache));
        table.Open();
        sum += Touch(table.GetExtent());
        const int fieldCount = static_cast<int>(table.GetFields().size());
        if (const std::unique_ptr<ERecordSet> records = table.CreateRecordSet({}, nullptr)) {
            sum += WalkRecords(*records, fieldCount);
        }
    }
    volatile double keep = sum;  // the walk must not be optimised away
    (void)keep;
}

}  // namespace draftsrc::fuzz
