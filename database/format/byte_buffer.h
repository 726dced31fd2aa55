// A growable run of bytes that is not zero-filled when it grows: the whole
// file is read into it on every action, so clearing it first would touch
// every page twice, and keeping it between actions spares the page faults
// of a fresh buffer of the file's size.
//
// The bytes start on a page boundary (a cache line for small buffers): the
// kernel copies a file into memory three times slower when the target's
// offset within a page differs from the file's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace db {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer& other) { *this = other; }
    ByteBuffer& operator=(const ByteBuffer& other) {
        if (this == &other) return *this;
        size_ = 0;
        Append(other.view());
        return *this;
    }
    ByteBuffer(ByteBuffer&& other) noexcept { swap(other); }
    ByteBuffer& operator=(ByteBuffer&& other) noexcept {
        swap(other);
        return *this;
    }
    void swap(ByteBuffer& other) noexcept {
        bytes_.swap(other.bytes_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    char* data() { return bytes_.get(); }
    const char* data() const { return bytes_.get(); }
    std::string_view view() const { return {bytes_.get(), size_}; }

    // Room for `capacity` bytes, the content kept; never shrinks.
    void Reserve(std::size_t capacity) {
        if (capacity <= capacity_) return;
        Storage bigger = Allocate(capacity);
        if (size_ != 0) std::memcpy(bigger.get(), bytes_.get(), size_);
        bytes_ = std::move(bigger);
        capacity_ = capacity;
    }
    // Room for `capacity` bytes whose content does not matter: nothing is
    // copied when it has to grow.
    // Much more room than asked for is given back, so that a small file
    // read after a large one does not keep the large one's memory.
    void ReserveDiscarding(std::size_t capacity) {
        size_ = 0;
        if (capacity <= capacity_ && capacity_ / 4 <= capacity) return;
        bytes_.reset();
        capacity_ = 0;
        Reserve(capacity);
    }
    // The new bytes of a growth are left as they are: the caller writes them.
    void Resize(std::size_t size) {
        if (size > capacity_) Reserve(size);
        size_ = size;
    }
    void Clear() { size_ = 0; }
    // Gives the memory back.
    void Release() {
        bytes_.reset();
        size_ = capacity_ = 0;
    }

    void Append(std::string_view bytes) {
        if (bytes.empty()) return;
        if (size_ + bytes.size() > capacity_)
            Reserve(std::max(size_ + bytes.size(), 2 * capacity_));
        // The bytes may come from further on in this very buffer: a file is
        // parsed within the buffer it was read into.
        std::memmove(bytes_.get() + size_, bytes.data(), bytes.size());
        size_ += bytes.size();
    }

private:
    struct Free {
        std::align_val_t alignment;
        void operator()(char* p) const { ::operator delete[](p, alignment); }
    };
    using Storage = std::unique_ptr<char[], Free>;
    static Storage Allocate(std::size_t capacity) {
        const std::align_val_t alignment{capacity >= kPageAlignedFrom ? 4096u : 64u};
        return Storage(static_cast<char*>(::operator new[](capacity, alignment)), Free{alignment});
    }
    static constexpr std::size_t kPageAlignedFrom = 64 * 1024;

    Storage bytes_{nullptr, Free{std::align_val_t{64}}};
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace db
