// A piece of a byte answer, in memory of its own: given back to the system
// the moment the piece is let go. The allocator would keep freed pieces for
// later, in each reading thread's own arena, and the shell would go on
// holding every byte it ever passed to the page.
#pragma once

#include <cstddef>
#include <utility>

namespace webhost {

class Piece {
public:
    Piece() = default;
    // Room for `capacity` bytes; none (ok() false) when the system has no memory for it.
    explicit Piece(std::size_t capacity);
    Piece(Piece&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    Piece& operator=(Piece&& other) noexcept;
    Piece(const Piece&) = delete;
    Piece& operator=(const Piece&) = delete;
    ~Piece();

    bool ok() const { return data_ != nullptr || capacity_ == 0; }
    char* data() { return data_; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    void resize(std::size_t size) { size_ = size <= capacity_ ? size : capacity_; }
    // Appends what fits; the count taken.
    std::size_t append(const char* bytes, std::size_t size);

private:
    char* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace webhost
