/*
 * Gives every Piece its own private anonymous mapping, unmapped when the Piece is destroyed or
 * assigned over. That returns the memory to the system at once. A failed mapping leaves data_ null
 * with capacity set, so ok() is false.
 */
#include "piece.hpp"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>

namespace webhost {

Piece::Piece(std::size_t capacity) : capacity_(capacity) {
    if (capacity == 0) return;
    void* mapped = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return;  // not ok()
    data_ = static_cast<char*>(mapped);
}

Piece& Piece::operator=(Piece&& other) noexcept {
    if (this != &other) {
        if (data_) ::munmap(data_, capacity_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

Piece::~Piece() {
    if (data_) ::munmap(data_, capacity_);
}

std::size_t Piece::append(const char* bytes, std::size_t size) {
    // Copies only what fits: with capacity 10 and size 8, appending 5 bytes copies 2 and returns
    // 2.
    std::size_t n = std::min(size, capacity_ - size_);
    if (n > 0) std::memcpy(data_ + size_, bytes, n);
    size_ += n;
    return n;
}

}  // namespace webhost
