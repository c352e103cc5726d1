/*
 * Cross-checks the reader against real DXF drawings from a test-data folder named by an
 * environment variable. SectionCounter walks each file's groups on its own, apart from the reader,
 * and counts the entity names in ENTITIES sections; the test compares those counts with the
 * model's records through kKindsOfName. It also checks that flat and 3D line, circle and arc kinds
 * agree with the drawing's Is3D. Without the data folder the test is skipped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/draftsrc/dxf/DxfReader.h"
#include "plugins/draftsrc/tests/DxfFixture.h"

namespace draftsrc {
namespace {

namespace fs = std::filesystem;

// The entity names of a file's ENTITIES section, counted straight from the
// file's groups by a walker of its own.
class SectionCounter {
  public:
    explicit SectionCounter(std::string bytes) : bytes_(std::move(bytes)) {
        static const char kSentinel[] = "AutoCAD Binary DXF\r\n\x1a";
        // A binary file opens with the 21-byte sentinel, and group data starts at offset 22.
        binary_ = bytes_.size() >= 24 && bytes_.compare(0, 21, kSentinel) == 0;
        // The first group is 0 SECTION, so zero bytes at 22 and 23 mean a two-byte code 0, while a
        // one-byte code 0 is followed by the S of SECTION.
        twoByteCodes_ = binary_ && bytes_[22] == 0 && bytes_[23] == 0;
        position_ = binary_ ? 22 : 0;
    }

    // Only 0 and 2 groups matter: a 2 right after 0 SECTION turns counting on for ENTITIES and off
    // for any other name, and each 0 name inside ENTITIES except ENDSEC is counted, unknown names
    // included.
    std::map<std::string, int> CountEntities() {
        std::map<std::string, int> counts;
        bool inEntities = false;
        std::string previous;
        int code;
        std::string value;
        while (Next(code, value)) {
            if (code != 0 && code != 2) {
                continue;
            }
            if (code == 2 && previous == "SECTION") {
                inEntities = value == "ENTITIES";
            } else if (code == 0) {
                if (inEntities && value == "ENDSEC") {
                    inEntities = false;
                } else if (inEntities) {
                    ++counts[value];
                }
            }
            // previous holds only 0-group values, so a 2 after 0 TABLE or any non-0 group never
            // switches counting.
            previous = code == 0 ? value : "";
        }
        return counts;
    }

  private:
    bool Next(int& code, std::string& value) {
        return binary_ ? NextBinary(code, value) : NextAscii(code, value);
    }

    // Splits on LF and strips trailing CRs, so LF, CR LF and CR CR LF all read; a final line may
    // lack its LF.
    bool Line(std::string& line) {
        if (position_ >= bytes_.size()) {
            return false;
        }
        std::size_t end = bytes_.find('\n', position_);
        if (end == std::string::npos) {
            end = bytes_.size();
        }
        line = bytes_.substr(position_, end - position_);
        position_ = end + 1;
        while (!line.empty() && (line.back() == '\r')) {
            line.pop_back();
        }
        return true;
    }

    bool NextAscii(int& code, std::string& value) {
        std::string line;
        do {
            // Code and value lines are read as a pair, and 999 comment pairs are skipped; atoi
            // gives 0 for a non-numeric code line.
            if (!Line(line) || !Line(value)) {
                return false;
            }
            code = std::atoi(line.c_str());
        } while (code == 999);
        return true;
    }

    bool NextBinary(int& code, std::string& value) {
        auto byte = [this](std::size_t i) { return static_cast<unsigned char>(bytes_[i]); };
        const std::size_t codeBytes = twoByteCodes_ ? 2 : 1;
        if (position_ + codeBytes > bytes_.size()) {
            return false;
        }
        code = twoByteCodes_ ? static_cast<int16_t>(byte(position_) | byte(position_ + 1) << 8)
                             : byte(position_);
        position_ += codeBytes;
        // In one-byte mode, 255 escapes to a two-byte code that follows.
        if (code == 255) {
            code = static_cast<int16_t>(byte(position_) | byte(position_ + 1) << 8);
            position_ += 2;
        }
        // The value layout of release 2000 and later files, written out
        // here independently of the reader.
        std::size_t size = 0;
        const auto in = [code](int low, int high) { return code >= low && code <= high; };
        // String codes run to a NUL; with no NUL left, the walk ends.
        if (code < 10 || in(100, 109) || in(300, 309) || in(320, 369) || in(390, 399) ||
            in(410, 419) || in(430, 439) || in(470, 481) || in(999, 1003) || in(1005, 1009)) {
            const std::size_t end = bytes_.find('\0', position_);
            if (end == std::string::npos) {
                return false;
            }
            value = bytes_.substr(position_, end - position_);
            position_ = end + 1;
            return true;
        }
        // Binary chunks hold a length byte and then that many bytes.
        if (in(310, 319) || code == 1004) {
            size = 1 + (position_ < bytes_.size() ? byte(position_) : 0);
        } else if (in(290, 299)) {
            size = 1;
        } else if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) ||
                   in(1060, 1070)) {
            size = 2;
        } else if (in(90, 99) || in(420, 429) || in(440, 459) || code == 1071) {
            size = 4;
        } else if (in(10, 59) || in(110, 149) || in(160, 169) || in(210, 239) || in(460, 469) ||
                   in(1010, 1059)) {
            size = 8;
        }
        // Only 0 and 2 values are used, so fixed-size values are stepped over unread; an unlisted
        // code steps over nothing, and a value running past the end stops the walk.
        value.clear();
        position_ += size;
        return position_ <= bytes_.size();
    }

    std::string bytes_;
    bool binary_ = false;
    bool twoByteCodes_ = false;
    std::size_t position_ = 0;
};

// The kinds an entity name becomes in the model.
const std::map<std::string, std::vector<int32_t>> kKindsOfName = {
    {"POINT", {kCadPoint}},
    {"LINE", {kCadFlatLine, kCad3DLine}},
    {"ARC", {kCadFlatArc, kCad3DArc}},
    {"ELLIPSE",
     {kCadFlatFullEllipse, kCad3DFullEllipse, kCadFlatEllipticalArc, kCad3DEllipticalArc}},
    {"CIRCLE", {kCadFlatCircle, kCad3DCircle}},
    {"TRACE", {kCadFlatTrace, kCad3DTrace}},
    {"SOLID", {kCadFlatSolid, kCad3DSolid}},
    {"INSERT", {kCadInsert}},
    {"ATTRIB", {kCadAttribute}},
    {"POLYLINE", {kCadFlatPolyline, kCad3DPolyline}},
    {"VERTEX", {kCadFlatVertex, kCad3DVertex, kCadFaceRecord}},
    {"SEQEND", {kCadEndSequence}},
    {"LWPOLYLINE", {kCadFlatLwPolyline, kCad3DLwPolyline}},
    {"3DFACE", {kCadFlatFace, kCad3DFace}},
    {"TEXT", {kCadText}},
    {"SHAPE", {kCadShape}},
    {"MLINE", {kCadFlatMultiline, kCad3DMultiline}},
    {"MTEXT", {kCadMText}},
    {"ENDBLK", {kCadEndBlock}},
};

bool IsDxfName(const fs::path& file) {
    // Compares the extension case-insensitively against .dxf and .dxfb.
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".dxf" || extension == ".dxfb";
}

std::vector<fs::path> RealDrawings(const fs::path& root) {
    std::vector<fs::path> files;
    for (const char* folder : {"cad/dxf", "cad/dwg"}) {
        std::error_code error;
        // The error_code form turns a missing subfolder into no entries instead of an exception.
        for (const auto& entry : fs::directory_iterator(root / folder, error)) {
            if (entry.is_regular_file() && IsDxfName(entry.path())) {
                files.push_back(entry.path());
            }
        }
    }
    // Sorting fixes the order in which files are checked and failures reported.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(DxfRealDrawings, EntityCountsMatchTheFile) {
    const char* testdata = std::getenv("TRACTVIEW_TESTDATA");
    // Skips unless the variable is set and names a folder with a cad subfolder.
    if (testdata == nullptr || !fs::is_directory(fs::path(testdata) / "cad")) {
        GTEST_SKIP() << "no CAD test data (TRACTVIEW_TESTDATA/cad)";
    }
    const std::vector<fs::path> files = RealDrawings(testdata);
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream stream(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(stream)),
                          std::istreambuf_iterator<char>());
        const std::map<std::string, int> inFile = SectionCounter(bytes).CountEntities();

        const auto drawing = ReadDxfDrawing(file.string());
        ASSERT_NE(drawing, nullptr);
        // operator[] here and below adds zero entries for kinds the model lacks, which the Is3D
        // loop skips.
        std::map<int32_t, int> inModel;
        int total = 0;
        for (const CadEntity* e = drawing->firstEntity; e != nullptr; e = e->next) {
            ++inModel[e->kind];
            ++total;
        }
        int expectedTotal = 0;
        // Each name's file count must equal the sum of its kinds in the model; names absent from
        // kKindsOfName, such as HATCH, add nothing to expectedTotal.
        for (const auto& [name, kinds] : kKindsOfName) {
            const auto found = inFile.find(name);
            const int expected = found == inFile.end() ? 0 : found->second;
            int actual = 0;
            for (int32_t kind : kinds) {
                actual += inModel[kind];
            }
            EXPECT_EQ(actual, expected) << name;
            expectedTotal += expected;
        }
        // Any model record of a kind outside kKindsOfName makes total exceed the expected sum.
        EXPECT_EQ(total, expectedTotal);
        // The flat kinds appear only in flat drawings, and the 3D ones only in 3D drawings.
        for (const auto& [kind, count] : inModel) {
            if (count == 0) {
                continue;
            }
            if (kind == kCadFlatLine || kind == kCadFlatCircle || kind == kCadFlatArc) {
                EXPECT_FALSE(drawing->Is3D());
            } else if (kind == kCad3DLine || kind == kCad3DCircle || kind == kCad3DArc) {
                EXPECT_TRUE(drawing->Is3D());
            }
        }
    }
}

}  // namespace
}  // namespace draftsrc
