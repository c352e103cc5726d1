// libFuzzer entry for the INI profile parser. The input is the file's text,
// optionally led by a probe "section\x01key\x01value\0" naming what to look up
// and write. An untouched text must give back every byte, and a written value
// must read back as it reads in a file that holds nothing else.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/profile/IniText.h"

namespace {

using tractview::profile::IniText;

struct Probe {
    std::string section = "Project";
    std::string key = "DefaultDb";
    std::string value = "project.mdb";
};

// Splits the leading probe off `input`, when there is one.
Probe takeProbe(std::string_view& input) {
    Probe probe;
    const size_t end = input.find('\0');
    if (end == std::string_view::npos) {
        return probe;
    }
    std::string_view fields = input.substr(0, end);
    input.remove_prefix(end + 1);
    std::string* parts[] = {&probe.section, &probe.key, &probe.value};
    for (std::string* part : parts) {
        const size_t cut = fields.find('\x01');
        *part = std::string(fields.substr(0, cut));
        fields = cut == std::string_view::npos ? std::string_view() : fields.substr(cut + 1);
    }
    return probe;
}

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const Probe probe = takeProbe(input);

    IniText text{std::string(input)};
    check(text.bytes() == input);
    volatile bool found = text.value(probe.section, probe.key).has_value();
    (void)found;

    try {
        text.setValue(probe.section, probe.key, probe.value);
    } catch (const std::invalid_argument&) {
        check(text.bytes() == input);  // a refused write changes nothing
        return 0;
    }
    const auto alone = IniText("[s]\nk=" + probe.value).value("s", "k");
    const IniText reread(text.bytes());
    check(reread.value(probe.section, probe.key) == alone);
    check(text.value(probe.section, probe.key) == alone);

    check(text.removeKey(probe.section, probe.key));
    text.removeSection(probe.section);
    return 0;
}
