/*
 * Checks IniFile, a reader and writer of sectioned "key=value" files, against files written byte
 * for byte into a temporary folder and read back the same way. The tests cover how lines are
 * looked up, how values are cut to a buffer, and how writes keep every untouched byte and the
 * file's own line ending. They also cover deletes and the refusal of text that would add lines or
 * sections. Replacement through a temporary file is checked by feeding failing or short writes
 * through FileOps subclasses. Every write is checked by reading the file's bytes, not only through
 * readString.
 */
#include "platform/profile/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/profile/tests/TempFolder.h"

namespace tractview::profile {
namespace {

using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

class IniFileTest : public ::testing::Test {
  protected:
    // Overwrites the fixture's file before each call, so a loop can reuse one path and start every
    // case from the given bytes.
    IniFile fileWith(const std::string& bytes) {
        writeBytes(path_, bytes);
        return IniFile(path_);
    }

    TempFolder folder_;
    // Declared after folder_ so the folder member is already built when this path is made from it.
    std::filesystem::path path_ = folder_ / "tractview.qop";
};

TEST_F(IniFileTest, ReadCutsToTheBufferAndDropsTrailingNuls) {
    const std::string hundred(100, 'x');
    struct Case {
        std::string stored;
        size_t bufferSize;
        std::string expected;
    };
    // A value is cut to one byte less than the buffer: 100 characters in 80 give 79, and "abcdef"
    // in 4 gives "abc". A buffer of 1 or 0 leaves nothing. NULs at the end are dropped, but one
    // between letters stays.
    const Case cases[] = {
        {hundred, 80, std::string(79, 'x')},
        {std::string(79, 'y'), 80, std::string(79, 'y')},
        {"short", 80, "short"},
        {"abcdef", 4, "abc"},
        {"abcdef", 1, ""},
        {"abcdef", 0, ""},
        {std::string("ab\0\0", 4), 80, "ab"},
        {std::string("a\0b", 3), 80, std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        IniFile file = fileWith("[Project]\nDataPath=" + c.stored + "\n");
        EXPECT_EQ(file.readString("Project", "DataPath", "", c.bufferSize), c.expected)
            << "buffer " << c.bufferSize << ", stored " << c.stored.size() << " characters";
    }
}

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefault) {
    // A file that does not exist answers with the default and is not created by reading it.
    IniFile missing(folder_ / "none.qop");
    EXPECT_EQ(missing.readString("Project", "Local"), "");
    EXPECT_EQ(missing.readString("Project", "Local", "fallback"), "fallback");
    EXPECT_FALSE(std::filesystem::exists(missing.path()));

    // "Local=Stray" comes before any section and belongs to none, and the empty [Other] holds no
    // Local, so both lookups fall back to the default.
    IniFile file = fileWith("Local=Stray\n[Project]\nLocal=Yes\n[Other]\n");
    EXPECT_EQ(file.readString("Nothing", "Local"), "");
    EXPECT_EQ(file.readString("Project", "Profile"), "");
    EXPECT_EQ(file.readString("Other", "Local", "d"), "d");
    EXPECT_EQ(file.readString("Project", "Local", "d"), "Yes");
    // The default is cut like a value.
    EXPECT_EQ(file.readString("Project", "Profile", std::string(90, 'd')), std::string(79, 'd'));
}

TEST_F(IniFileTest, LooksUpLinesWithPrivateProfileRules) {
    // The file opens with a UTF-8 byte order mark and uses CRLF endings, neither of which may
    // reach section names or values.
    IniFile file = fileWith(
        "\xEF\xBB\xBF[Project]\r\n"
        "  DefaultDb  =  project.mdb  \r\n"
        "Multiple=yes\r\n"
        "; DataPath=commented\r\n"
        "Quoted=\"  C:\\data\\  \"\r\n"
        "Half=\"open\r\n"
        "Empty=\r\n"
        "NoAssignment\r\n"
        "Multiple=second\r\n"
        "  [ Definition1 ]  trailing\r\n"
        "Name=first\r\n"
        "[definition1]\r\n"
        "Name=shadowed\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Sections and keys match without regard to case or to blanks around them. Blanks around a
    // value are dropped unless it is wrapped in double quotes, and a lone opening quote stays part
    // of the value. A line starting with ';' is skipped, and a line with no '=' counts as empty.
    // Text after a section's ']' is ignored, and a later section or key of the same name is never
    // reached.
    const Case cases[] = {
        {"Project", "DefaultDb", "project.mdb"},
        {"PROJECT", "defaultdb", "project.mdb"},
        {"project", "MULTIPLE", "yes"},  // values keep their case; the first key wins
        {"Project", "DataPath", ""},
        {"Project", "; DataPath", ""},
        {"Project", "Quoted", "  C:\\data\\  "},
        {"Project", "Half", "\"open"},
        {"Project", "Empty", ""},
        {"Project", "NoAssignment", ""},
        {"DEFINITION1", "name", "first"},  // the first section wins
        {" Definition1 ", " Name ", "first"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file.readString(c.section, c.key), c.expected) << c.section << "/" << c.key;
    }
}

// What a write leaves in a file: the one line it changes or adds, and every
// other byte as it was.
TEST_F(IniFileTest, WriteChangesOneLineAndKeepsEveryOtherByte) {
    // The original mixes a line before any section, blank and comment lines, and blanks around '='
    // and around values, all of which a write must keep.
    const std::string original =
        "; project file\n"
        "stray=before any section\n"
        "[Project]\n"
        "Local = Yes\n"
        "  profile=No   \n"
        "\n"
        "; chooser entries follow\n"
        "[Definition1]\n"
        "Name=Alaska\n"
        "Description=  spaced  \n";
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        const char* value;
        std::string expected;
    };
    // A new key goes after the section's last key line, ahead of the blank and comment lines that
    // follow it. A new section is appended after an added blank line, and a key for the last
    // section lands at the end of the file.
    const Case cases[] = {
        {"replace keeps key spelling and blanks after '='", "project", "LOCAL", "No",
         "; project file\nstray=before any section\n[Project]\nLocal = No\n  profile=No   \n\n"
         "; chooser entries follow\n[Definition1]\nName=Alaska\nDescription=  spaced  \n"},
        {"new key goes after the section's last key", "Project", "NumDefs", "1",
         "; project file\nstray=before any section\n[Project]\nLocal = Yes\n  profile=No   \n"
         "NumDefs=1\n\n; chooser entries follow\n[Definition1]\nName=Alaska\n"
         "Description=  spaced  \n"},
        {"new section goes at the end", "Definition2", "Name", "Conus",
         original + "\n[Definition2]\nName=Conus\n"},
        {"last section gets the key at its end", "DEFINITION1", "DatabasePath", "a.mdb",
         original + "DatabasePath=a.mdb\n"},
        {"empty value", "Project", "Local", "",
         "; project file\nstray=before any section\n[Project]\nLocal = \n  profile=No   \n\n"
         "; chooser entries follow\n[Definition1]\nName=Alaska\nDescription=  spaced  \n"},
    };
    for (const Case& c : cases) {
        IniFile file = fileWith(original);
        file.writeString(c.section, c.key, c.value);
        EXPECT_EQ(readBytes(path_), c.expected) << c.name;
        // Reading back through the same object shows that a write is seen at once.
        EXPECT_EQ(file.readString(c.section, c.key), c.value) << c.name;
    }
}

TEST_F(IniFileTest, WriteCreatesTheFileAndEndsAnUnterminatedLastLine) {
    IniFile fresh(path_);
    // Writing to a missing file creates it, holding only the section header and the key.
    fresh.writeString("Project", "View", "3");
    EXPECT_EQ(readBytes(path_), "[Project]\nView=3\n");

    // The last line here has no newline, so one is added before the new key rather than the key
    // being joined onto "View=3".
    IniFile file = fileWith("[Project]\nView=3");
    file.writeString("Project", "NumDefs", "2");
    EXPECT_EQ(readBytes(path_), "[Project]\nView=3\nNumDefs=2\n");
}

TEST_F(IniFileTest, CrLfFilesAreWrittenBackWithCrLf) {
    // Every line ends in CRLF, so each added line, and the blank line before a new section, must
    // end in CRLF too.
    const std::string original = "[Project]\r\nLocal=Yes\r\n\r\n[Definition1]\r\nName=A\r\n";
    IniFile file = fileWith(original);
    file.writeString("Project", "NumDefs", "1");
    file.writeString("Definition2", "Name", "B");
    file.writeString("Definition1", "Name", "C");
    EXPECT_EQ(readBytes(path_),
              "[Project]\r\nLocal=Yes\r\nNumDefs=1\r\n\r\n[Definition1]\r\nName=C\r\n"
              "\r\n[Definition2]\r\nName=B\r\n");
    EXPECT_EQ(file.readString("Definition2", "Name"), "B");
    EXPECT_EQ(file.readString("project", "local"), "Yes");  // no CR left in values
}

TEST_F(IniFileTest, DeletesKeysAndSectionsAndNothingWhenMissing) {
    const std::string original =
        "[Project]\nNumDefs=2\nView=1\n[Definition1]\nName=A\n; note\n[Definition2]\nName=B\n";
    IniFile file = fileWith(original);

    // Section and key match without case, and deleting [Definition1] also removes its comment line
    // "; note".
    file.deleteKey("PROJECT", "view");
    EXPECT_EQ(readBytes(path_),
              "[Project]\nNumDefs=2\n[Definition1]\nName=A\n; note\n[Definition2]\nName=B\n");
    file.deleteSection("definition1");
    EXPECT_EQ(readBytes(path_), "[Project]\nNumDefs=2\n[Definition2]\nName=B\n");

    const std::string before = readBytes(path_);
    // A replacement puts a new file at the path, so an unchanged st_ino afterwards shows that
    // deletes of nothing did not rewrite the file.
    struct stat statBefore {};
    ASSERT_EQ(::stat(path_.c_str(), &statBefore), 0);
    file.deleteKey("Project", "Missing");
    file.deleteKey("Missing", "NumDefs");
    file.deleteSection("Missing");
    struct stat statAfter {};
    ASSERT_EQ(::stat(path_.c_str(), &statAfter), 0);
    EXPECT_EQ(readBytes(path_), before);
    EXPECT_EQ(statAfter.st_ino, statBefore.st_ino) << "a delete of nothing rewrote the file";

    // Deletes on a missing file must not create it.
    IniFile missing(folder_ / "none.qop");
    missing.deleteSection("Project");
    missing.deleteKey("Project", "View");
    EXPECT_FALSE(std::filesystem::exists(missing.path()));
}

TEST_F(IniFileTest, RefusesWritesThatWouldChangeTheFileStructure) {
    const std::string original = "[Project]\nLocal=Yes\n";
    IniFile file = fileWith(original);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each case would add a line or a section, or make the key read as a section or a comment. The
    // cases are a CR or LF in a part, ']' in a section, '=' in a key, and a key starting with '['
    // or, after blanks, with ';'.
    const Case cases[] = {
        {"Project", "Local", "Yes\n[Injected]"},
        {"Project", "Local", "Yes\rX"},
        {"Pro]ject", "Local", "Yes"},
        {"Pro\nject", "Local", "Yes"},
        {"Project", "Lo=cal", "Yes"},
        {"Project", "[Local]", "Yes"},
        {"Project", " ;Local", "Yes"},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(file.writeString(c.section, c.key, c.value), std::invalid_argument)
            << c.section << "/" << c.key;
    }
    // Refused writes leave the file byte for byte as it was.
    EXPECT_EQ(readBytes(path_), original);
}

TEST_F(IniFileTest, AnUnreadableFileIsNeitherReadNorReplaced) {
    // A directory at the file's path cannot be read as a file. Reading falls back to the default,
    // and writing throws ProfileError instead of replacing the directory.
    std::filesystem::create_directory(path_);
    IniFile file(path_);
    EXPECT_EQ(file.readString("Project", "Local", "d"), "d");
    EXPECT_THROW(file.writeString("Project", "Local", "Yes"), ProfileError);
    EXPECT_TRUE(std::filesystem::is_directory(path_));
}

// A disk that fills up after part of the new text went out.
class HalfWayFailure : public FileOps {
  public:
    // The first call writes half of what is asked and reports that, and every later call fails
    // with ENOSPC. The writer must therefore go on after a short write and then meet the failure
    // midway through.
    ssize_t write(int fd, const void* data, size_t size) override {
        if (written_ > 0) {
            errno = ENOSPC;
            return -1;
        }
        written_ = FileOps::write(fd, data, size / 2);
        return written_;
    }

  private:
    // Zero until a call has written something; from then on every call fails.
    ssize_t written_ = 0;
};

class RenameFailure : public FileOps {
  public:
    // Every rename fails, as it would across file systems, after the whole new text has been
    // written.
    int rename(const char*, const char*) override {
        errno = EXDEV;
        return -1;
    }
};

TEST_F(IniFileTest, AFailedWriteLeavesTheOldFileIntact) {
    const std::string original = "[Project]\r\nLocal=Yes\r\nDefaultDb=project.mdb\r\n";
    HalfWayFailure halfWay;
    RenameFailure rename;
    FileOps* failures[] = {&halfWay, &rename};
    for (FileOps* ops : failures) {
        // Each case starts again from the original bytes, since the loop reuses one path.
        writeBytes(path_, original);
        IniFile file(path_, *ops);
        EXPECT_THROW(file.writeString("Project", "DefaultDb", std::string(4000, 'z')),
                     ProfileError);
        EXPECT_EQ(readBytes(path_), original);
        // After a failure the folder must hold only the original file, so the temporary file
        // beside it must have been removed.
        auto entries = std::distance(std::filesystem::directory_iterator(folder_.path()),
                                     std::filesystem::directory_iterator());
        EXPECT_EQ(entries, 1) << "the temporary file was left behind";
    }
}

// Pipes and some file systems accept fewer bytes than asked.
class OneByteAtATime : public FileOps {
  public:
    // Writes one byte whatever size is asked, so the writer has to keep calling until all bytes
    // are out.
    ssize_t write(int fd, const void* data, size_t) override { return FileOps::write(fd, data, 1); }
};

TEST_F(IniFileTest, ShortWritesStillWriteTheWholeFile) {
    OneByteAtATime ops;
    IniFile file(path_, ops);
    file.writeString("Project", "DataPath", "C:\\data\\");
    EXPECT_EQ(readBytes(path_), "[Project]\nDataPath=C:\\data\\\n");
}

TEST_F(IniFileTest, ReplacingKeepsPermissionsAndSymbolicLinks) {
    // Mode 0640 is set so the check can tell a kept mode apart from whatever a new file would get.
    writeBytes(path_, "[Project]\n");
    ::chmod(path_.c_str(), 0640);
    auto link = folder_ / "link.qop";
    // The link names its target by file name alone, relative to the folder.
    std::filesystem::create_symlink(path_.filename(), link);

    // Writing through the link must change the target's content and leave the link a link.
    IniFile(link).writeString("Project", "View", "2");

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readBytes(path_), "[Project]\nView=2\n");
    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    // Only the permission bits are compared, since st_mode also holds the file type.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// The superuser may keep any owner; anyone else may keep a group of theirs.
TEST_F(IniFileTest, ReplacingKeepsOwnerAndGroupWherePermitted) {
    writeBytes(path_, "[Project]\n");
    // The superuser can set any owner and group, so arbitrary ids are used.
    uid_t owner = ::geteuid();
    gid_t group = 0;
    if (owner == 0) {
        owner = 4321;
        group = 8765;
    } else {
        // getgroups with a size of zero returns how many supplementary groups there are. The
        // second call fills the vector, and its result trims it; a negative result counts as zero.
        std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
        groups.resize(static_cast<size_t>(
            std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
        // A new file gets the effective group by default, so only a different group shows that the
        // group was carried over.
        const auto other = std::ranges::find_if(groups, [](gid_t g) { return g != ::getegid(); });
        if (other == groups.end()) {
            GTEST_SKIP() << "the process has only one group";
        }
        group = *other;
    }
    ASSERT_EQ(::chown(path_.c_str(), owner, group), 0) << std::strerror(errno);

    // The rewrite must give the new file the old owner and group.
    IniFile(path_).writeString("Project", "View", "2");

    EXPECT_EQ(readBytes(path_), "[Project]\nView=2\n");
    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
}

}  // namespace
}  // namespace tractview::profile
