#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

namespace draftsrc {

// Bump allocator owning every record, string and array of one drawing, so a
// large drawing costs a few big blocks and is released in one step.
// Everything placed here must be trivially destructible.
class DrawingArena {
  public:
    DrawingArena() = default;
    DrawingArena(const DrawingArena&) = delete;
    DrawingArena& operator=(const DrawingArena&) = delete;

    // Zero-filled storage; throws std::bad_alloc when the size overflows.
    void* Allocate(std::size_t bytes, std::size_t alignment);

    template <class T>
    T* New() {
        static_assert(std::is_trivially_destructible_v<T>);
        return new (Allocate(sizeof(T), alignof(T))) T{};
    }

    // For plain records whose members all start at zero: the zero-filled
    // storage is their value.
    template <class T>
    T* NewArray(std::size_t count) {
        static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>);
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(Allocate(count * sizeof(T), alignof(T)));
    }

    // A terminated copy.
    const char* CopyString(std::string_view text);

    std::size_t BytesReserved() const { return reserved_; }

  private:
    struct FreeBlock {
        void operator()(std::byte* block) const { std::free(block); }
    };
    using Block = std::unique_ptr<std::byte, FreeBlock>;

    std::vector<Block> blocks_;
    std::byte* free_ = nullptr;
    std::size_t left_ = 0;
    std::size_t nextBlockSize_ = 16 * 1024;
    std::size_t reserved_ = 0;
};

}  // namespace draftsrc
