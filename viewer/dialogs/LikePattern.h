// Text patterns as the find dialog applies them to attribute values: "*" any run of
// characters, "?" any one character, "#" one digit, "[abc]" / "[a-z]" one character of a
// list, "[!abc]" one character not in it. Letters compare case-sensitively.
#pragma once

#include <QStringView>

namespace tractview::dialogs {

// Whether the whole text matches the pattern. A "[" without its "]" stands for itself.
bool matchesLike(QStringView text, QStringView pattern);

}  // namespace tractview::dialogs
