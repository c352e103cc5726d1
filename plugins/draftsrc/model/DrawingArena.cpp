#include "plugins/draftsrc/model/DrawingArena.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace draftsrc {

namespace {

constexpr std::size_t kLargestBlock = 4 * 1024 * 1024;

std::size_t PaddingFor(const std::byte* address, std::size_t alignment) {
    const auto value = reinterpret_cast<std::uintptr_t>(address);
    return (alignment - value % alignment) % alignment;
}

}  // namespace

void* DrawingArena::Allocate(std::size_t bytes, std::size_t alignment) {
    if (bytes == 0) {
        bytes = 1;
    }
    if (free_ != nullptr) {
        const std::size_t padding = PaddingFor(free_, alignment);
        if (padding + bytes <= left_) {
            std::byte* result = free_ + padding;
            free_ = result + bytes;
            left_ -= padding + bytes;
            return result;
        }
    }
    if (bytes > static_cast<std::size_t>(-1) - alignment) {
        throw std::bad_alloc();
    }
    const std::size_t needed = bytes + alignment;
    // Big arrays get a block of their own so the current block keeps its room.
    const bool own = needed > nextBlockSize_ / 4;
    const std::size_t size = own ? needed : nextBlockSize_;
    // calloc hands out fresh pages without writing them: the system zeroes
    // them, and only the pages a drawing touches cost anything.
    Block block(static_cast<std::byte*>(std::calloc(size, 1)));
    if (!block) {
        throw std::bad_alloc();
    }
    reserved_ += size;
    std::byte* result = block.get() + PaddingFor(block.get(), alignment);
    if (!own) {
        free_ = result + bytes;
        left_ = size - static_cast<std::size_t>(free_ - block.get());
        if (nextBlockSize_ < kLargestBlock) {
            nextBlockSize_ *= 2;
        }
    }
    blocks_.push_back(std::move(block));
    return result;
}

const char* DrawingArena::CopyString(std::string_view text) {
    auto* copy = static_cast<char*>(Allocate(text.size() + 1, 1));
    if (!text.empty()) {
        std::memcpy(copy, text.data(), text.size());
    }
    return copy;
}

}  // namespace draftsrc
