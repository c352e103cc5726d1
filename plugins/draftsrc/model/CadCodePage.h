#pragma once

#include <string>
#include <string_view>

namespace draftsrc {

// Drawings keep their texts in a Windows code page, named by its number
// (1252 western European, 932 Japanese, ...); 65001 is UTF-8.
constexpr int kCadCodePageUtf8 = 65001;
// What a drawing that names no code page was most likely written in.
constexpr int kCadCodePageDefault = 1252;

// The number in a code page name as drawings write it: "ANSI_1252",
// "ANSI_932", "DOS850", "UTF-8" or a bare number. A name not understood
// gives the default.
int CadCodePageFromName(std::string_view name);

// Text in the code page as UTF-8. Plain ASCII is returned as it is; a byte
// that the code page does not define becomes U+FFFD, so that the result is
// always valid UTF-8 (also for text that claims to be UTF-8 and is not).
std::string CadTextToUtf8(std::string_view text, int codePage);

}  // namespace draftsrc
