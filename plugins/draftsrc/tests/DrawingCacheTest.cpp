#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plugins/draftsrc/drawings/DrawingCache.h"
#include "plugins/draftsrc/drawings/OpenDrawing.h"
#include "plugins/draftsrc/tests/DxfFixture.h"

namespace draftsrc {
namespace {

// Readers that record which of them was asked.
struct RecordingReaders {
    std::vector<std::string> calls;
    bool dgnSignature = false;

    DrawingReaders Make() {
        DrawingReaders readers;
        auto make = [this](std::string name) {
            return [this, name](const std::string&, const CadReadOptions&) {
                calls.push_back(name);
                return std::make_unique<CadDrawing>();
            };
        };
        readers.readDxf = make("dxf");
        readers.readDgn = make("dgn");
        readers.isDgnFile = [this](const std::string&) {
            calls.push_back("signature");
            return dgnSignature;
        };
        readers.readLibrary = [this](const std::string&, int32_t kind, const CadReadOptions&,
                                     std::string&) {
            calls.push_back("library " + std::to_string(kind));
            return std::make_unique<CadDrawing>();
        };
        return readers;
    }
};

TEST(OpenDrawing, ExtensionsInExactCase) {
    struct Case {
        const char* path;
        bool dgnSignature;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"plan.dxf", false, {"dxf"}},
        {"PLAN.DXF", false, {"dxf"}},
        {"plan.Dxf", false, {"signature", "library 0"}},
        {"plan.Dxf", true, {"signature", "dgn"}},
        {"site.dgn", false, {"dgn"}},
        {"SITE.DGN", false, {"dgn"}},
        {"old.dwg", false, {"library 1"}},
        {"OLD.DWG", false, {"library 1"}},
        {"design.000", true, {"signature", "dgn"}},
        {"design.000", false, {"signature", "library 0"}},
        {"dxf", false, {"library 0"}},  // shorter than four characters
        {"adxf", false, {"dxf"}},       // only the last three characters count
    };
    for (const Case& c : cases) {
        RecordingReaders recording;
        recording.dgnSignature = c.dgnSignature;
        EXPECT_NE(OpenDrawing(c.path, recording.Make()), nullptr) << c.path;
        EXPECT_EQ(recording.calls, c.calls) << c.path;
    }
}

TEST(OpenDrawing, MissingReadersGiveNoDrawing) {
    test::TemporaryFolder folder;
    const std::string path = folder.Write("a.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
    EXPECT_NE(OpenDrawing(path), nullptr);  // the standard readers include DXF
    EXPECT_EQ(OpenDrawing(folder.Write("a.dwg", "AC1015")), nullptr);
    EXPECT_EQ(OpenDrawing(path, DrawingReaders{}), nullptr);
}

class DrawingCacheTest : public ::testing::Test {
  protected:
    std::string WriteDrawing(const std::string& name) {
        return folder.Write(name, "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n1\n0\nENDSEC\n0\nEOF\n");
    }

    test::TemporaryFolder folder;
};

TEST_F(DrawingCacheTest, UsesAreCountedAndTheLastReleases) {
    int initialised = 0;
    DrawingReaders readers = StandardDrawingReaders();
    readers.initialiseLibrary = [&initialised] { ++initialised; };
    DrawingCache cache(readers);

    const std::string path = WriteDrawing("a.dxf");
    CadDrawing* first = cache.AcquireDrawing(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.AcquireDrawing(path), first);
    EXPECT_EQ(cache.UseCount(first), 2);

    cache.ReleaseDrawingUse(first);
    EXPECT_EQ(cache.UseCount(first), 1);
    EXPECT_EQ(cache.AcquireDrawing(path), first);  // still held
    cache.ReleaseDrawingUse(first);
    cache.ReleaseDrawingUse(first);
    EXPECT_EQ(cache.UseCount(first), 0);

    CadDrawing stranger;
    cache.ReleaseDrawingUse(&stranger);  // unknown drawings are ignored
    cache.ReleaseDrawingUse(nullptr);
    EXPECT_EQ(cache.AcquireDrawing((folder.path() / "missing.dxf").string()), nullptr);
    EXPECT_EQ(initialised, 1);
}

TEST_F(DrawingCacheTest, OneFileIsOneDrawingWhateverThePathSpelling) {
    DrawingCache cache;
    const std::string lower = WriteDrawing("a.dxf");
    const std::string upper = WriteDrawing("A.dxf");
    CadDrawing* a = cache.AcquireDrawing(lower);
    CadDrawing* b = cache.AcquireDrawing(upper);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);  // names that differ by case are different files here

    const std::filesystem::path sub = folder.path() / "sub";
    std::filesystem::create_directory(sub);
    std::filesystem::create_symlink(lower, sub / "link.dxf");
    EXPECT_EQ(cache.AcquireDrawing((sub / ".." / "a.dxf").string()), a);
    EXPECT_EQ(cache.AcquireDrawing((sub / "link.dxf").string()), a);
    EXPECT_EQ(cache.UseCount(a), 3);
    EXPECT_EQ(cache.UseCount(b), 1);
}

// A drawing changed on disc is read again for whoever asks next, whether the
// old drawing is still held (its holders keep it) or was released; a change
// that keeps the size is told by the time of change.
TEST_F(DrawingCacheTest, ChangedFilesAreReadAgain) {
    namespace fs = std::filesystem;
    const auto points = [](int count) {
        std::string text = "0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < count; ++i) {
            text += "0\nPOINT\n10\n" + std::to_string(i) + "\n";
        }
        return text + "0\nENDSEC\n0\nEOF\n";
    };
    DrawingCache cache;
    const std::string path = folder.Write("a.dxf", points(1));
    CadDrawing* first = cache.AcquireDrawing(path);
    ASSERT_NE(first, nullptr);
    const fs::file_time_type written = fs::last_write_time(path);

    folder.Write("a.dxf", points(2));  // grows while held
    fs::last_write_time(path, written + std::chrono::seconds(1));
    CadDrawing* second = cache.AcquireDrawing(path);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(test::EntityKinds(*second).size(), 2u);
    EXPECT_EQ(test::EntityKinds(*first).size(), 1u);  // its holder's drawing stays
    EXPECT_EQ(cache.UseCount(first), 1);
    EXPECT_EQ(cache.AcquireDrawing(path), second);  // unchanged since: shared

    // Same size, other points, and a later time of change.
    std::string moved = points(2);
    moved.replace(moved.find("10\n1\n"), 5, "10\n7\n");
    folder.Write("a.dxf", moved);
    fs::last_write_time(path, written + std::chrono::seconds(2));
    ASSERT_EQ(fs::file_size(path), points(2).size());
    CadDrawing* third = cache.AcquireDrawing(path);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, second);

    for (CadDrawing* drawing : {first, second, second, third}) {
        cache.ReleaseDrawingUse(drawing);
    }
    folder.Write("a.dxf", points(3));  // changed after every use was given back
    fs::last_write_time(path, written + std::chrono::seconds(3));
    CadDrawing* fourth = cache.AcquireDrawing(path);
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(test::EntityKinds(*fourth).size(), 3u);
}

// A caller that has stamped the file passes the stamp on: the drawing is
// found by it, the file's spelling aside.
TEST_F(DrawingCacheTest, StampedAcquiresFindTheDrawingByTheStamp) {
    DrawingCache cache;
    const std::string path = WriteDrawing("a.dxf");
    const std::optional<FileStamp> stamp = tractview::sys::fileStampOf(path);
    ASSERT_TRUE(stamp.has_value());
    CadDrawing* drawing = cache.AcquireDrawing(path, stamp, nullptr, {});
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(cache.AcquireDrawing(path), drawing);
    EXPECT_EQ(cache.AcquireDrawing((folder.path() / "." / "a.dxf").string(), stamp, nullptr, {}),
              drawing);
    CadDrawing* whole = cache.AcquireDrawing(path, stamp, nullptr, CadReadOptions{true});
    EXPECT_NE(whole, drawing);
    EXPECT_EQ(cache.UseCount(drawing), 3);
    // Nothing there to stamp: the reader is asked, and nothing is kept.
    const std::string missing = (folder.path() / "missing.dxf").string();
    std::string error;
    EXPECT_EQ(cache.AcquireDrawing(missing, std::nullopt, &error, {}), nullptr);
    EXPECT_NE(error.find("missing.dxf"), std::string::npos) << error;
}

TEST_F(DrawingCacheTest, ProcessCacheSharesDrawings) {
    const std::string path = WriteDrawing("shared.dxf");
    CadDrawing* drawing = AcquireDrawing(path);
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(AcquireDrawing(path), drawing);
    EXPECT_EQ(ProcessDrawingCache().UseCount(drawing), 2);
    ReleaseDrawingUse(drawing);
    ReleaseDrawingUse(drawing);
    EXPECT_EQ(ProcessDrawingCache().UseCount(drawing), 0);
}

}  // namespace
}  // namespace draftsrc
