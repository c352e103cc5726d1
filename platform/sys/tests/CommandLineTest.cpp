#include "platform/sys/CommandLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tractview::sys {
namespace {

using Args = std::vector<std::string>;

struct SplitCase {
    std::string line;
    Args expected;
};

TEST(CommandLine, SplitsByQuotingRules) {
    const SplitCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"notepad C:\\out\\t.txt", {"notepad", "C:\\out\\t.txt"}},
        {"prog ", {"prog"}},  // "%s %s" with no arguments leaves a trailing blank
        {"  x\t  y  ", {"x", "y"}},
        {"\"C:\\Program Files\\x.exe\" a b", {"C:\\Program Files\\x.exe", "a", "b"}},
        {"a \"b c\" d", {"a", "b c", "d"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"a\\\"b", {"a\"b"}},           // \"  -> literal quote
        {"\"a\\\\\" b", {"a\\", "b"}},  // \\" -> backslash, quote ends
        {"a\\\\\\\"b", {"a\\\"b"}},     // \\\" -> backslash and literal quote
        {"a\\\\b", {"a\\\\b"}},         // backslashes before no quote stay
        {"\"unterminated x", {"unterminated x"}},
        {"trailing\\", {"trailing\\"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_THAT(splitCommandLine(c.line), ::testing::ElementsAreArray(c.expected))
            << "line: " << c.line;
    }
}

}  // namespace
}  // namespace tractview::sys
