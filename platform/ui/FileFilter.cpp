/*
 * Converts the stored "description|patterns" filters into Qt's ";;"-joined filter text and finds
 * the extension a save dialog should add for a chosen entry. The text is cut by split on '|' into
 * description and pattern pairs, then on ';' into single patterns, with trimmed removing spaces at
 * each step. qtEntry builds one Qt entry per pair. filterExtension counts the same pairs, so Qt
 * entry n and index n name the same pair.
 */
#include "platform/ui/FileFilter.h"

#include <vector>

namespace tractview::ui {

namespace {

// Empty parts are kept, so "a||b" gives three parts and an empty text gives one empty part; there
// is always at least one part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// Only spaces count as blanks, not tabs; an all-blank text gives an empty view.
std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Qt separates patterns by blanks only.
std::string blankSeparated(std::string_view patterns) {
    std::string joined;
    for (std::string_view pattern : split(patterns, ';')) {
        pattern = trimmed(pattern);
        // Empty patterns are dropped, so " *.b; ;*.c" gives "*.b *.c".
        if (pattern.empty()) {
            continue;
        }
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += pattern;
    }
    return joined;
}

// Qt takes the patterns from the last parentheses of a description, so a
// description may carry them only when they are the real ones.
std::string qtEntry(std::string_view description, std::string_view patterns) {
    std::string qtPatterns = blankSeparated(patterns);
    // A pair without patterns matches every file.
    if (qtPatterns.empty()) {
        qtPatterns = "*";
    }
    std::string text(trimmed(description));
    if (text.empty()) {
        text = qtPatterns;
    }
    // Example: description "Drawings (*.dxf;*.dgn)" with patterns "*.dxf;*.dgn" has parentheses
    // holding "*.dxf *.dgn" once blank-separated, equal to qtPatterns, so the text becomes
    // "Drawings" and the entry "Drawings (*.dxf *.dgn)". Parentheses holding anything else stay in
    // the description.
    const size_t open = text.rfind('(');
    if (text.ends_with(')') && open != std::string::npos &&
        blankSeparated(std::string_view(text).substr(open + 1, text.size() - open - 2)) ==
            qtPatterns) {
        text = std::string(trimmed(std::string_view(text).substr(0, open)));
    }
    // A description that was only its own patterns leaves an empty text and the entry "(*.a)".
    return (text.empty() ? "" : text + " ") + "(" + qtPatterns + ")";
}

}  // namespace

std::string toQtFileFilter(std::string_view filter) {
    if (trimmed(filter).empty()) {
        return {};
    }
    const std::vector<std::string_view> parts = split(filter, '|');
    std::string qtFilter;
    // Steps over pairs; a last description with no patterns part gets empty patterns and so "*".
    for (size_t i = 0; i < parts.size(); i += 2) {
        if (!qtFilter.empty()) {
            qtFilter += ";;";
        }
        qtFilter += qtEntry(parts[i], i + 1 < parts.size() ? parts[i + 1] : std::string_view());
    }
    return qtFilter;
}

std::string filterExtension(std::string_view filter, int index) {
    const std::vector<std::string_view> parts = split(filter, '|');
    // Entry 1 of "A|*.a|B|*.b;*.c" is part 3, "*.b;*.c". A negative index is rejected by the test
    // below before at is used.
    const size_t at = size_t(index) * 2 + 1;
    if (index < 0 || at >= parts.size()) {
        return {};
    }
    // Only the first pattern counts: "*.b;*.c" gives "b". split always yields a part, so front()
    // exists.
    const std::string_view first = trimmed(split(parts[at], ';').front());
    if (!first.starts_with("*.")) {
        return {};
    }
    const std::string_view extension = first.substr(2);
    // "*.*" and "*.c?" have wildcards in the extension and give nothing.
    if (extension.empty() || extension.find_first_of("*?[") != std::string_view::npos) {
        return {};
    }
    return std::string(extension);
}

std::string withDefaultExtension(std::string path, std::string_view extension) {
    const size_t nameStart = path.find_last_of("/\\");
    const std::string_view name =
        std::string_view(path).substr(nameStart == std::string::npos ? 0 : nameStart + 1);
    // A leading dot names a hidden file, not an extension.
    if (extension.empty() || name.empty() || name.find('.', 1) != std::string_view::npos) {
        return path;
    }
    return path + "." + std::string(extension);
}

}  // namespace tractview::ui
