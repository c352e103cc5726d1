/*
 * Reads reals and strings out of one element; each read is clipped to the element's size, so
 * nothing past its end is touched.
 */
#include "plugins/draftsrc/dgn/DgnElement.h"

#include "plugins/draftsrc/dgn/DgnNumbers.h"

namespace draftsrc {

double DgnElement::Real(std::size_t offset) const {
    unsigned char bytes[8];
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[i] = Byte(offset + i);
    }
    return DgnDFloat(bytes);
}

std::string_view DgnElement::Characters(std::size_t offset, std::size_t count) const {
    if (offset >= size_) {
        return {};
    }
    const std::size_t available = size_ - offset;
    return {reinterpret_cast<const char*>(bytes_ + offset), count < available ? count : available};
}

std::string_view DgnElement::TerminatedString(std::size_t offset) const {
    // Asking for size_ characters keeps everything from offset on, and an offset at or past the
    // end gives an empty view.
    const std::string_view rest = Characters(offset, size_);
    const std::size_t end = rest.find('\0');
    return end == std::string_view::npos ? rest : rest.substr(0, end);
}

}  // namespace draftsrc
