#include "platform/sys/DataDisc.h"

#include "platform/sys/tests/TempDir.h"

#include <gtest/gtest.h>

namespace tractview::sys {
namespace {

struct MountsCase {
    std::string description;
    std::string mounts;
    std::string expected;
};

TEST(DataDisc, FindsTheFirstDiscInMountOrder) {
    const std::string system =
        "sysfs /sys sysfs rw,nosuid 0 0\n"
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n";
    const MountsCase cases[] = {
        {"no disc", system, ""},
        {"empty table", "", ""},
        {"iso9660", system + "/dev/sr0 /media/cdrom0 iso9660 ro 0 0\n", "/media/cdrom0/"},
        {"udf on a loop device", system + "/dev/loop3 /mnt/dvd udf ro 0 0\n", "/mnt/dvd/"},
        {"sr device of another type", system + "/dev/sr1 /media/user/DATA vfat ro 0 0\n",
         "/media/user/DATA/"},
        {"first of two",
         system + "/dev/sr1 /media/b iso9660 ro 0 0\n/dev/sr0 /media/a iso9660 ro 0 0\n",
         "/media/b/"},
        {"escaped blank in the mount point", "/dev/sr0 /media/user/MRA\\040DATA iso9660 ro 0 0\n",
         "/media/user/MRA DATA/"},
        {"no final newline, tabs", "/dev/sr0\t/cd\tiso9660", "/cd/"},
        {"root mount point", "/dev/sr0 / iso9660 ro 0 0\n", "/"},
        {"short and junk lines skipped", "garbage\n/dev/sr0\n\n \n/dev/sr0 /cd iso9660 ro\n",
         "/cd/"},
        {"incomplete escape kept", "/dev/sr0 /cd\\04 iso9660 ro 0 0\n", "/cd\\04/"},
    };
    for (const MountsCase& c : cases) {
        EXPECT_EQ(findDataDiscInMounts(c.mounts), c.expected) << c.description;
    }
}

TEST(DataDisc, FreeSpaceAnswersOnlyForAnExistingRoot) {
    test::TempDir dir;
    EXPECT_TRUE(freeSpace(dir.str() + "/").has_value());
    EXPECT_FALSE(freeSpace("").has_value());
    EXPECT_FALSE(freeSpace(dir.str() + "/missing/").has_value());
}

}  // namespace
}  // namespace tractview::sys
