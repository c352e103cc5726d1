#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/draftsrc/drawings/OpenDrawing.h"
#include "plugins/draftsrc/dwg/DwgBitReader.h"
#include "plugins/draftsrc/dwg/DwgReader.h"
#include "plugins/draftsrc/dwg/DwgSections.h"
#include "plugins/draftsrc/dxf/DxfReader.h"
#include "plugins/draftsrc/tests/DxfFixture.h"

namespace draftsrc {
namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The DWG folder of the test data, or empty when there is none.
fs::path DwgFolder() {
    const char* testdata = std::getenv("TRACTVIEW_TESTDATA");
    if (testdata == nullptr || !fs::is_directory(fs::path(testdata) / "cad" / "dwg")) {
        return {};
    }
    return fs::path(testdata) / "cad" / "dwg";
}

std::vector<fs::path> Drawings(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".dwg") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool ReleaseRead(const std::vector<unsigned char>& bytes) {
    return DwgReleaseFromMagic(bytes).has_value();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The drawing as text in parts: the tables and the entity list in order,
// and each block's chain under its name.
struct DrawingText {
    std::vector<std::string> tables;
    std::map<std::string, std::vector<std::string>> blocks;
    std::vector<std::string> entities;
};

DrawingText TextOf(const CadDrawing& drawing) {
    DrawingText text;
    std::vector<std::string>* part = &text.tables;
    const std::vector<std::string> lines = Lines(test::Dump(drawing));
    for (std::size_t i = 1; i < lines.size(); ++i) {  // the first line names the source
        const std::string& line = lines[i];
        if (line == "block chain:" && i + 1 < lines.size()) {
            const std::size_t open = lines[i + 1].find('\'');
            const std::size_t close = lines[i + 1].find('\'', open + 1);
            // Anonymous blocks go by their letter and their place among its blocks.
            std::string name = lines[i + 1].substr(open + 1, close - open - 1);
            static const std::regex kAnonymous("\\*([A-Z])[0-9]+");
            name = std::regex_replace(name, kAnonymous, "*$1");
            int occurrence = 0;
            while (text.blocks.count(name + "#" + std::to_string(occurrence)) != 0) {
                ++occurrence;
            }
            part = &text.blocks[name + "#" + std::to_string(occurrence)];
        } else if (line == "entities:") {
            part = &text.entities;
        } else {
            part->push_back(line);
        }
    }
    return text;
}

// Some differences come from the formats and their writers, not the
// reading: a DWG shape holds its shape's number, whose name is in the shape
// file, while the DXF twin names it; a DXF text without a style takes the
// reader's default index 1 where the DWG text names its style; and each writer numbers the
// anonymous blocks ("*D4") its own way.
std::string WithoutFormatDifferences(std::string line, const std::string& twin) {
    static const std::regex kAnonymous("'\\*([A-Z])[0-9]+'");
    line = std::regex_replace(line, kAnonymous, "'*$1'");
    if (line.find("kind 8 ") != std::string::npos) {
        return line.substr(0, line.rfind(')') + 1);
    }
    const std::size_t style = line.find("' style ");
    if (line.find("kind 9 ") != std::string::npos && style != std::string::npos &&
        twin.find("' style 1 ") != std::string::npos) {
        const std::size_t end = line.find(' ', style + 8);
        line.replace(style, end - style, "' style 1");
    }
    return line;
}

void ExpectSameLines(const std::vector<std::string>& ours, const std::vector<std::string>& theirs,
                     const std::string& part) {
    EXPECT_EQ(ours.size(), theirs.size()) << part;
    int reported = 0;
    for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()) && reported < 5; ++i) {
        if (WithoutFormatDifferences(ours[i], theirs[i]) !=
            WithoutFormatDifferences(theirs[i], theirs[i])) {
            ADD_FAILURE() << part << " line " << i << "\n dwg: " << ours[i]
                          << "\n dxf: " << theirs[i];
            ++reported;
        }
    }
}

// Every drawing with a DXF twin gives the same tables, block chains and
// entities as the twin, record by record; the releases before R13 are
// refused by name.
TEST(DwgRealDrawings, TwinsGiveTheSameDrawing) {
    const fs::path folder = DwgFolder();
    if (folder.empty()) {
        GTEST_SKIP() << "no DWG test data (TRACTVIEW_TESTDATA/cad/dwg)";
    }
    int compared = 0;
    for (const fs::path& file : Drawings(folder)) {
        fs::path twin = file;
        twin.replace_extension(".dxf");
        if (!fs::exists(twin)) {
            continue;
        }
        SCOPED_TRACE(file.filename().string());
        std::string error;
        const auto drawing = ReadDwgDrawing(file.string(), kCadSourceDwg, error);
        if (!ReleaseRead(ReadBytes(file))) {
            EXPECT_EQ(drawing, nullptr);
            EXPECT_NE(error.find("unsupported DWG release"), std::string::npos) << error;
            continue;
        }
        if (drawing == nullptr) {
            ADD_FAILURE() << error;
            continue;
        }
        EXPECT_EQ(drawing->sourceKind, kCadSourceDwg);
        const auto expected = ReadDxfDrawing(twin.string());
        ASSERT_NE(expected, nullptr);
        const DrawingText ours = TextOf(*drawing);
        const DrawingText theirs = TextOf(*expected);
        ExpectSameLines(ours.tables, theirs.tables, "tables");
        // This twin was written by another program, one that could not put
        // everything of the drawing in an R13 DXF file: the drawing's arc
        // dimension (handle 399) and table (4F2), kinds we do not read, it
        // wrote as inserts of blocks, one of them a block it made (*X18);
        // it made the other anonymous blocks again under new handles; and it
        // left out the drawing's second, empty paper space block. So the
        // entities match but for those two inserts and the block indices,
        // and our one extra block is that empty paper space.
        if (file.filename() == "example_r13.dwg") {
            static const std::regex kBlockIndex(" block [0-9]+ ");
            auto withoutIndices = [](const std::vector<std::string>& lines, bool twin) {
                std::vector<std::string> kept;
                for (const std::string& line : lines) {
                    if (twin && (line.find(" handle 921 ") != std::string::npos ||
                                 line.find(" handle 1266 ") != std::string::npos)) {
                        continue;
                    }
                    kept.push_back(std::regex_replace(line, kBlockIndex, " block _ "));
                }
                return kept;
            };
            ExpectSameLines(withoutIndices(ours.entities, false),
                            withoutIndices(theirs.entities, true), "entities");
            EXPECT_EQ(ours.blocks.size(), theirs.blocks.size());
            const auto paper = ours.blocks.find("*PAPER_SPACE0#0");
            ASSERT_NE(paper, ours.blocks.end());
            EXPECT_EQ(paper->second.size(), 2u);  // the block and its end
            EXPECT_EQ(theirs.blocks.count("*PAPER_SPACE0#0"), 0u);
            ++compared;
            continue;
        }
        ExpectSameLines(ours.entities, theirs.entities, "entities");
        for (const auto& [name, chain] : theirs.blocks) {
            const auto found = ours.blocks.find(name);
            if (found == ours.blocks.end()) {
                ADD_FAILURE() << "block " << name << " not read";
                continue;
            }
            ExpectSameLines(found->second, chain, "block " + name);
        }
        for (const auto& [name, chain] : ours.blocks) {
            EXPECT_EQ(theirs.blocks.count(name), 1u) << "block " << name << " not in the twin";
        }
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

// Records of the kinds only a whole reading takes, in the entity list and
// in every block chain.
std::map<int32_t, int> WholeKindCounts(const CadDrawing& drawing) {
    std::map<int32_t, int> counts;
    const auto count = [&](const CadEntity* first) {
        for (const CadEntity* e = first; e != nullptr; e = e->next) {
            if (e->kind >= kCadSpline && e->kind <= kCadAttributeDefinition) {
                ++counts[e->kind];
            }
        }
    };
    count(drawing.firstEntity);
    for (int i = 0; i < drawing.BlockCount(); ++i) {
        count(drawing.Block(i));
    }
    return counts;
}

// Read whole, a drawing and its twin hold as many records of each kind only
// that reading takes (the twin test through the tables compares them
// feature by feature); read by default, none.
TEST(DwgRealDrawings, TwinsReadWholeHoldTheSameKinds) {
    const fs::path folder = DwgFolder();
    if (folder.empty()) {
        GTEST_SKIP() << "no DWG test data (TRACTVIEW_TESTDATA/cad/dwg)";
    }
    const std::map<int32_t, int> example = {
        {kCadDimension, 9},           {kCadHatch, 1},           {kCadMultilineElements, 1},
        {kCadMultiLeader, 1},         {kCadMultiLeaderText, 1}, {kCadSpline, 2},
        {kCadAttributeDefinition, 3},
    };
    const struct {
        const char* drawing;
        std::map<int32_t, int> counts;
    } cases[] = {
        {"example_2000.dwg", example},
        {"example_2004.dwg", example},
        {"example_2010.dwg", example},
        {"example_2013.dwg", example},
        {"2004_Leader.dwg", {{kCadLeader, 1}, {kCadMultiLeader, 1}, {kCadMultiLeaderText, 1}}},
        {"2000_entities-2d.dwg", {{kCadDimension, 1}, {kCadAttributeDefinition, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawing);
        const fs::path file = folder / c.drawing;
        fs::path twin = file;
        twin.replace_extension(".dxf");
        std::string error;
        const auto whole =
            ReadDwgDrawing(file.string(), kCadSourceDwg, error, CadReadOptions{true});
        ASSERT_NE(whole, nullptr) << error;
        EXPECT_TRUE(whole->readWhole);
        EXPECT_EQ(WholeKindCounts(*whole), c.counts);
        EXPECT_EQ(WholeKindCounts(*ReadDxfDrawing(twin.string(), CadReadOptions{true})), c.counts);
        const auto plain = ReadDwgDrawing(file.string(), kCadSourceDwg, error);
        ASSERT_NE(plain, nullptr) << error;
        EXPECT_TRUE(WholeKindCounts(*plain).empty());
    }
}

// One entity of a drawing program's listing: its properties by name.
using ListedEntity = std::map<std::string, std::string>;

// Properties are lines "; Name (RO) = value"; an entity starts at "<DwgEntity".
std::vector<ListedEntity> ReadListing(const fs::path& path) {
    std::vector<ListedEntity> entities;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.rfind("<DwgEntity", 0) == 0) {
            entities.emplace_back();
            continue;
        }
        const std::size_t equals = line.find(" = ");
        if (entities.empty() || line.rfind(";   ", 0) != 0 || equals == std::string::npos) {
            continue;
        }
        std::string name = line.substr(4, equals - 4);
        if (const std::size_t ro = name.find(" (RO)"); ro != std::string::npos) {
            name.erase(ro);
        }
        entities.back()[name] = line.substr(equals + 3);
    }
    return entities;
}

// The numbers of a listed value: "(1 2 3 ... )" or "4.5"; a list cut short
// with "..." keeps what is listed.
std::vector<double> Numbers(const std::string& value) {
    std::vector<double> numbers;
    std::istringstream in(value.front() == '(' ? value.substr(1) : value);
    for (std::string word; in >> word;) {
        char* end = nullptr;
        const double number = std::strtod(word.c_str(), &end);
        if (end == word.c_str()) {
            break;
        }
        numbers.push_back(number);
    }
    return numbers;
}

std::string Unquoted(const std::string& value) {
    return value.size() >= 2 && value.front() == '"' ? value.substr(1, value.size() - 2) : value;
}

// Listed numbers carry six significant digits.
void ExpectListed(double ours, double listed, const std::string& what) {
    EXPECT_NEAR(ours, listed, 1e-5 * std::max(1.0, std::fabs(listed))) << what;
}

void ExpectPoint(const ListedEntity& listed, const std::string& name, double x, double y) {
    const auto found = listed.find(name);
    ASSERT_NE(found, listed.end()) << name;
    const std::vector<double> numbers = Numbers(found->second);
    ASSERT_GE(numbers.size(), 2u) << name;
    ExpectListed(x, numbers[0], name + " x");
    ExpectListed(y, numbers[1], name + " y");
}

void ExpectNumber(const ListedEntity& listed, const std::string& name, double value) {
    const auto found = listed.find(name);
    ASSERT_NE(found, listed.end()) << name;
    const std::vector<double> numbers = Numbers(found->second);
    ASSERT_FALSE(numbers.empty()) << name;
    ExpectListed(value, numbers[0], name);
}

// Points of the flat and 3D forms alike.
CadPoint2 Flat(const CadPoint2& p) {
    return p;
}
CadPoint2 Flat(const CadPoint3& p) {
    return {p.x, p.y};
}

template <class Circle>
void CheckCircle(const ListedEntity& listed, const Circle& record) {
    const CadPoint2 centre = Flat(record.centre);
    ExpectPoint(listed, "Center", centre.x, centre.y);
    ExpectNumber(listed, "Radius", record.radius);
}

template <class Arc>
void CheckArc(const ListedEntity& listed, const Arc& record) {
    CheckCircle(listed, record);
    ExpectNumber(listed, "StartAngle", record.startAngle);
    ExpectNumber(listed, "EndAngle", record.endAngle);
}

template <class Ellipse>
void CheckEllipse(const ListedEntity& listed, const Ellipse& record) {
    const CadPoint2 centre = Flat(record.centre);
    ExpectPoint(listed, "Center", centre.x, centre.y);
    ExpectNumber(listed, "MajorRadius", record.majorRadius);
    ExpectNumber(listed, "MinorRadius", record.minorRadius);
    const std::vector<double> axis = Numbers(listed.at("MajorAxis"));
    ASSERT_GE(axis.size(), 2u);
    ExpectListed(record.rotation, std::atan2(axis[1], axis[0]), "rotation");
}

template <class Vertex>
void CheckCoordinates(const ListedEntity& listed, const Vertex* vertices, int32_t count,
                      std::size_t stride) {
    const std::vector<double> numbers = Numbers(listed.at("Coordinates"));
    ASSERT_GE(numbers.size(), stride);
    for (std::size_t i = 0; i + 1 < numbers.size() && i / stride < std::size_t(count);
         i += stride) {
        ExpectListed(vertices[i / stride].x, numbers[i], "vertex x");
        ExpectListed(vertices[i / stride].y, numbers[i + 1], "vertex y");
    }
}

// Checks our record against the listed entity; false for a kind not read.
bool CheckListed(const CadDrawing& drawing, const ListedEntity& listed, const CadEntity& e) {
    const std::string kind = Unquoted(listed.at("ObjectName"));
    const CadGraphic* g = GraphicOf(&e);
    EXPECT_EQ(std::string(drawing.Layer(g->layer)->name), Unquoted(listed.at("Layer")));
    if (kind == "AcDbLine") {
        if (const auto* r = EntityAs<CadFlatLine>(&e)) {
            ExpectPoint(listed, "StartPoint", r->start.x, r->start.y);
            ExpectPoint(listed, "EndPoint", r->end.x, r->end.y);
        } else if (const auto* r = EntityAs<Cad3DLine>(&e)) {
            ExpectPoint(listed, "StartPoint", r->start.x, r->start.y);
            ExpectPoint(listed, "EndPoint", r->end.x, r->end.y);
        } else {
            ADD_FAILURE() << "kind " << e.kind << " for a line";
        }
    } else if (kind == "AcDbCircle") {
        if (const auto* r = EntityAs<CadFlatCircle>(&e)) {
            CheckCircle(listed, *r);
        } else if (const auto* r = EntityAs<Cad3DCircle>(&e)) {
            CheckCircle(listed, *r);
        } else {
            ADD_FAILURE() << "kind " << e.kind << " for a circle";
        }
    } else if (kind == "AcDbArc") {
        if (const auto* r = EntityAs<CadFlatArc>(&e)) {
            CheckArc(listed, *r);
        } else if (const auto* r = EntityAs<Cad3DArc>(&e)) {
            CheckArc(listed, *r);
        } else {
            ADD_FAILURE() << "kind " << e.kind << " for an arc";
        }
    } else if (kind == "AcDbEllipse") {
        if (const auto* r = EntityAs<CadFlatEllipse>(&e)) {
            CheckEllipse(listed, *r);
        } else if (const auto* r = EntityAs<Cad3DEllipse>(&e)) {
            CheckEllipse(listed, *r);
        } else {
            ADD_FAILURE() << "kind " << e.kind << " for an ellipse";
        }
    } else if (kind == "AcDbPoint") {
        const auto* r = EntityAs<CadPointRecord>(&e);
        EXPECT_NE(r, nullptr);
        if (r != nullptr) {
            ExpectPoint(listed, "Coordinates", r->position.x, r->position.y);
        }
    } else if (kind == "AcDbMText" || kind == "AcDbText") {
        if (const auto* r = EntityAs<CadMText>(&e)) {
            ExpectPoint(listed, "InsertionPoint", r->insertion.x, r->insertion.y);
            ExpectNumber(listed, "Height", r->height);
            ExpectNumber(listed, "Rotation", r->rotation);
            EXPECT_EQ(std::string(r->text), Unquoted(listed.at("TextString")));
        } else if (const auto* r = EntityAs<CadTextRecord>(&e)) {
            ExpectPoint(listed, "InsertionPoint", r->insertion.x, r->insertion.y);
            ExpectNumber(listed, "Height", r->height);
            EXPECT_EQ(std::string(r->text), Unquoted(listed.at("TextString")));
        } else {
            ADD_FAILURE() << "kind " << e.kind << " for a text";
        }
    } else if (kind == "AcDbPolyline") {
        const bool closed = Numbers(listed.at("Closed")).at(0) != 0;
        if (const auto* r = EntityAs<CadFlatLwPolyline>(&e)) {
            EXPECT_EQ(r->closed != 0, closed);
            CheckCoordinates(listed, r->vertices, r->vertexCount, 2);
            ExpectNumber(listed, "ConstantWidth", r->width);
        } else if (const auto* r = EntityAs<Cad3DLwPolyline>(&e)) {
            EXPECT_EQ(r->closed != 0, closed);
            CheckCoordinates(listed, r->vertices, r->vertexCount, 2);
            ExpectNumber(listed, "ConstantWidth", r->width);
        } else {
            ADD_FAILURE() << "kind " << e.kind << " for a polyline";
        }
    } else if (kind == "AcDbMline") {
        if (const auto* r = EntityAs<CadFlatMultiline>(&e)) {
            CheckCoordinates(listed, r->vertices + 1, r->vertexCount - 1, 3);
        } else if (const auto* r = EntityAs<Cad3DMultiline>(&e)) {
            CheckCoordinates(listed, r->vertices + 1, r->vertexCount - 1, 3);
        } else {
            ADD_FAILURE() << "kind " << e.kind << " for a multiline";
        }
    } else {
        return false;
    }
    return true;
}

// A spline read whole is its traced curve: it starts at its first control
// point and passes through its fit points (the parameter of each is a knot,
// where the tracing puts a point).
void CheckSpline(const ListedEntity& listed, const CadPathSet& spline) {
    ASSERT_GE(spline.pointCount, 2);
    const std::vector<double> poles = Numbers(listed.at("ControlPoints"));
    ASSERT_GE(poles.size(), 2u);
    ExpectListed(spline.points[0].x, poles[0], "first point x");
    ExpectListed(spline.points[0].y, poles[1], "first point y");
    const std::vector<double> fit = Numbers(listed.at("FitPoints"));
    for (std::size_t i = 0; i + 2 < fit.size(); i += 3) {
        double nearest = INFINITY;
        for (int p = 0; p < spline.pointCount; ++p) {
            nearest = std::min(
                nearest, std::hypot(spline.points[p].x - fit[i], spline.points[p].y - fit[i + 1]));
        }
        EXPECT_LE(nearest, 1e-5 * std::max({1.0, std::fabs(fit[i]), std::fabs(fit[i + 1])}))
            << "fit point " << i / 3;
    }
}

// The drawing program's own listing of each drawing against our records
// with the same handles; splines against the drawing read whole.
TEST(DwgRealDrawings, ListingsMatchOurRecords) {
    const fs::path folder = DwgFolder();
    if (folder.empty()) {
        GTEST_SKIP() << "no DWG test data (TRACTVIEW_TESTDATA/cad/dwg)";
    }
    int checked = 0;
    for (const fs::path& file : Drawings(folder)) {
        fs::path listing = file;
        listing.replace_extension(".txt");
        if (!fs::exists(listing)) {
            continue;
        }
        SCOPED_TRACE(file.filename().string());
        std::string error;
        const auto drawing = ReadDwgDrawing(file.string(), kCadSourceDwg, error);
        if (drawing == nullptr) {
            ADD_FAILURE() << error;
            continue;
        }
        const auto whole =
            ReadDwgDrawing(file.string(), kCadSourceDwg, error, CadReadOptions{true});
        ASSERT_NE(whole, nullptr) << error;
        const auto indexed = [](const CadDrawing& read) {
            std::map<uint64_t, const CadEntity*> byHandle;
            for (const CadEntity* e = read.firstEntity; e != nullptr; e = e->next) {
                if (const CadGraphic* g = GraphicOf(e)) {
                    byHandle.emplace(g->handle, e);
                }
            }
            return byHandle;
        };
        const std::map<uint64_t, const CadEntity*> byHandle = indexed(*drawing);
        const std::map<uint64_t, const CadEntity*> wholeByHandle = indexed(*whole);
        for (const ListedEntity& listed : ReadListing(listing)) {
            const uint64_t handle = std::stoull(Unquoted(listed.at("Handle")), nullptr, 16);
            SCOPED_TRACE("handle " + Unquoted(listed.at("Handle")));
            const auto found = byHandle.find(handle);
            const std::string kind = Unquoted(listed.at("ObjectName"));
            if (kind == "AcDbSpline") {
                const auto traced = wholeByHandle.find(handle);
                const CadPathSet* spline =
                    traced == wholeByHandle.end() ? nullptr : EntityAs<CadPathSet>(traced->second);
                ASSERT_NE(spline, nullptr) << "spline not read whole";
                EXPECT_EQ(spline->kind, kCadSpline);
                CheckSpline(listed, *spline);
                ++checked;
                continue;
            }
            if (found == byHandle.end()) {
                // Only the kinds the model has no record for may be missing.
                EXPECT_TRUE(kind == "AcDbHatch" || kind == "AcDbLeader") << kind << " not read";
                continue;
            }
            checked += CheckListed(*drawing, listed, *found->second) ? 1 : 0;
        }
    }
    EXPECT_GT(checked, 0);
}

// A damaged drawing reads without crashing, by default and whole: it gives
// an error or what could be read, and never sets aside memory out of
// proportion to the file.
void ExpectSafeRead(const std::vector<unsigned char>& bytes, const std::string& what) {
    for (const bool whole : {false, true}) {
        std::string error;
        const auto drawing = ReadDwgDrawingFromMemory(bytes.data(), bytes.size(), kCadSourceDwg,
                                                      error, CadReadOptions{whole});
        if (drawing == nullptr) {
            EXPECT_FALSE(error.empty()) << what;
            continue;
        }
        EXPECT_LE(drawing->arena.BytesReserved(), 64 * bytes.size() + (1u << 20))
            << what << (whole ? " read whole" : "");
    }
}

TEST(DwgRealDrawings, DamagedDrawingsReadSafely) {
    const fs::path folder = DwgFolder();
    if (folder.empty()) {
        GTEST_SKIP() << "no DWG test data (TRACTVIEW_TESTDATA/cad/dwg)";
    }
    std::mt19937 random(20261212);
    for (const fs::path& file : Drawings(folder)) {
        const std::vector<unsigned char> bytes = ReadBytes(file);
        for (int cut = 1; cut <= 16; ++cut) {
            const std::vector<unsigned char> part(bytes.begin(),
                                                  bytes.begin() + bytes.size() * cut / 17);
            ExpectSafeRead(part, file.filename().string() + " cut " + std::to_string(cut));
        }
        for (int variant = 0; variant < 4 && !bytes.empty(); ++variant) {
            std::vector<unsigned char> changed = bytes;
            for (int i = 0; i < 64; ++i) {
                changed[random() % changed.size()] = static_cast<unsigned char>(random());
            }
            ExpectSafeRead(changed,
                           file.filename().string() + " changed " + std::to_string(variant));
        }
    }
}

// Files that are not drawings the reader reads say why.
TEST(DwgReader, RefusalsSayWhy) {
    struct Case {
        std::string bytes;
        const char* reason;
    };
    std::string linear(0x80, '\0');
    linear.replace(0, 6, "AC1015");
    linear[0x15] = 5;  // five locators, all zero: the header checksum cannot hold
    const Case cases[] = {
        {"", "not a DWG drawing"},
        {"0\nSECTION\n", "not a DWG drawing"},
        {"AC1009" + std::string(200, '\0'), "unsupported DWG release \"AC1009\""},
        {"AC1015", "damaged DWG drawing"},
        {linear, "damaged DWG drawing: the file header checksum does not match"},
        {"AC1018" + std::string(0x100, '\0'), "damaged DWG drawing"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto drawing =
            ReadDwgDrawingFromMemory(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                     c.bytes.size(), kCadSourceDwg, error);
        EXPECT_EQ(drawing, nullptr) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(ReadDwgDrawing("/nonexistent/drawing.dwg", kCadSourceDwg, error), nullptr);
    EXPECT_EQ(error, "cannot open the file");
}

// Whatever the reader, a drawing that does not open names its file.
TEST(DwgReader, OpenDrawingNamesTheFileAndTheReason) {
    const test::TemporaryFolder folder;
    const std::string old = folder.Write("old.dwg", "AC1009" + std::string(200, '\0'));
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {old, old + ": unsupported DWG release \"AC1009\""},
        {"/nonexistent/a.dwg", "/nonexistent/a.dwg: cannot open the file"},
        {"/nonexistent/a.dxf", "/nonexistent/a.dxf: cannot open the file"},
        {"/nonexistent/a.dgn", "/nonexistent/a.dgn: cannot open the file"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(OpenDrawing(c.path, StandardDrawingReaders(), &error), nullptr);
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace draftsrc
