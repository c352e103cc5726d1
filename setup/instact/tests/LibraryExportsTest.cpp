/*
 * Loads the built installer library with dlopen and checks that all eight functions resolve by
 * their unmangled names, then calls RemoveLastSlash.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// The installer finds the functions by their plain names in the built library.
TEST(LibraryExportsTest, ExportsTheEightFunctionsByPlainName) {
    void* library = ::dlopen(INSTACT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    for (const char* name :
         {"GetRegistryValue", "SetRegistryValue", "ExecuteProgram", "FindThisFile",
          "RemoveLastDirectory", "RemoveLastSlash", "CopyFileLocalMSI", "SetTargetPathMSI"}) {
        EXPECT_NE(::dlsym(library, name), nullptr) << name;
    }
    auto removeLastSlash = reinterpret_cast<int (*)(char*)>(::dlsym(library, "RemoveLastSlash"));
    ASSERT_NE(removeLastSlash, nullptr);
    // A writable array, because the function shortens the string in place.
    char path[] = "a\\b\\";
    EXPECT_EQ(removeLastSlash(path), 1);
    // Only the last backslash goes: "a\\b\\" becomes "a\\b".
    EXPECT_STREQ(path, "a\\b");
    ::dlclose(library);
}

}  // namespace
