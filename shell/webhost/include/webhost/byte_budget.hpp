// How many bytes of answers may be on their way to the page at once. A read
// is given its bytes before it reads them into memory, and holds them until
// the page has them (or is gone); reads that do not fit wait, in the order
// they were asked for, rather than fail. Answers belong to the page that
// asked: a new page ends the waits of the pages before it, and their reads
// stop. Plain threads and values, so it is tested without a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.hpp"

namespace webhost {

// Enough for the largest file the layer reads (256 MiB) at full speed, with
// room beside it for the page's small reads.
inline constexpr std::size_t byte_answer_budget = std::size_t{384} << 20;

class ByteBudget {
    struct State;

public:
    explicit ByteBudget(std::size_t capacity = byte_answer_budget);

    // A read's place in line: the order in which reads were asked for, and
    // the page that asked. Taken when the call comes in (any thread).
    struct Turn {
        std::uint64_t order = 0, page = 0;
    };
    Turn next_turn();

    // Bytes a read holds; given back when it goes.
    class Place {
    public:
        Place() = default;
        Place(Place&& other) noexcept;
        Place& operator=(Place&& other) noexcept;
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;
        ~Place();
        std::size_t size() const { return size_; }
        // More bytes for a read under way, taken only when they fit now: a
        // read that holds bytes never waits for others, so none can wait on it.
        bool grow(std::size_t more);
        // Gives back what the read did not need.
        void shrink_to(std::size_t size);

    private:
        friend class ByteBudget;
        Place(std::shared_ptr<State> state, std::size_t size) : state_(std::move(state)), size_(size) {}
        void release();
        std::shared_ptr<State> state_;
        std::size_t size_ = 0;
    };

    // Waits until `size` bytes fit and every read asked for before this one
    // that is waiting too has had its bytes; then holds them. Refused at once
    // when they could never fit ("larger than the budget of 384 MiB for
    // answers on their way to the page"); ended when the turn's page is gone
    // ("the page that asked is gone") or the window is ("the window is gone").
    base::Result<Place> wait_for_room(const Turn& turn, std::size_t size);

    // The page shown has changed: every read for an earlier page stops waiting.
    void new_page();
    // The window is gone: every wait ends, and no read waits again.
    void close();
    // Whether an answer for the turn's page is still wanted.
    bool wanted(const Turn& turn) const;

    std::size_t capacity() const;
    std::size_t held() const;
    std::size_t most_held() const;  // the most ever held at once
    std::size_t waiting() const;    // reads waiting for room now

private:
    std::shared_ptr<State> state_;
};

// "384 MiB", or the count of bytes for a budget of no whole mebibytes.
std::string budget_text(std::size_t capacity);

}  // namespace webhost
