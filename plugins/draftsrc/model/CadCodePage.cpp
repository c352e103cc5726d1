#include "plugins/draftsrc/model/CadCodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>

namespace draftsrc {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string Upper(std::string_view text) {
    std::string upper;
    for (const char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return upper;
}

// The number the name ends with, or 0.
int TrailingNumber(std::string_view name) {
    std::size_t start = name.size();
    while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1]))) {
        --start;
    }
    if (start == name.size() || name.size() - start > 5) {
        return 0;
    }
    return std::stoi(std::string(name.substr(start)));
}

std::string IconvName(int codePage) {
    if (codePage == kCadCodePageUtf8) {
        return "UTF-8";
    }
    if (codePage >= 28591 && codePage <= 28599) {
        return "ISO-8859-" + std::to_string(codePage - 28590);
    }
    if (codePage == 10000) {
        return "MACINTOSH";
    }
    return "CP" + std::to_string(codePage);
}

// One converter per thread, kept for the code page asked last: drawings
// convert many texts in the same code page.
class Converter {
  public:
    ~Converter() { Close(); }

    iconv_t For(int codePage) {
        if (codePage != codePage_) {
            Close();
            codePage_ = codePage;
            handle_ = iconv_open("UTF-8", IconvName(codePage).c_str());
            if (handle_ == Invalid()) {
                handle_ = iconv_open("UTF-8", IconvName(kCadCodePageDefault).c_str());
            }
        }
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        return handle_;
    }

  private:
    static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }
    void Close() {
        if (handle_ != Invalid()) {
            iconv_close(handle_);
        }
        handle_ = Invalid();
        codePage_ = 0;
    }

    iconv_t handle_ = Invalid();
    int codePage_ = 0;
};

}  // namespace

int CadCodePageFromName(std::string_view name) {
    const std::string upper = Upper(name);
    static constexpr std::pair<std::string_view, int> kNamed[] = {
        {"UTF8", kCadCodePageUtf8},
        {"UTF-8", kCadCodePageUtf8},
        {"BIG5", 950},
        {"GB2312", 936},
        {"KSC5601", 949},
        {"JOHAB", 1361},
        {"MACINTOSH", 10000},
    };
    for (const auto& [spelling, codePage] : kNamed) {
        if (upper == spelling) {
            return codePage;
        }
    }
    const int number = TrailingNumber(upper);
    if (upper.starts_with("ISO8859-") || upper.starts_with("ISO-8859-")) {
        return number >= 1 && number <= 9 ? 28590 + number : kCadCodePageDefault;
    }
    return number > 0 ? number : kCadCodePageDefault;
}

std::string CadTextToUtf8(std::string_view text, int codePage) {
    if (IsAscii(text)) {
        return std::string(text);
    }
    static thread_local Converter converter;
    const iconv_t handle = converter.For(codePage);
    std::string result;
    result.reserve(text.size() * 2);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[256];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(handle, &in, &inLeft, &out, &outLeft);
        result.append(buffer, static_cast<std::size_t>(out - buffer));
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) {
            continue;
        }
        // A byte the code page does not define, or a character cut short.
        result += kReplacement;
        ++in;
        --inLeft;
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
    }
    return result;
}

}  // namespace draftsrc
