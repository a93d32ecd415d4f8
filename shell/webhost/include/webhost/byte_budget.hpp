// How many bytes of answers may be on their way to the page at once. A read
// is given its bytes before it reads them into memory, and holds them until
// the page has them (or is gone).
//
// Room comes in two parts:
// - every read of more than 1 MiB shares 384 MiB;
// - reads of at most 1 MiB take 8 MiB of their own instead, so a read of a
//   few KiB is answered at once however many large reads wait.
// Within each part, reads that do not fit wait in the order they were asked
// for: the first in line must fit before any read behind it is let in.
//
// A read that waits holds no thread: the budget keeps its continuation and,
// once the room is there, posts it (or why it will never come) to the thread
// pool it was given. Answers belong to the page that asked: a new page ends
// the waits of the pages before it, and the window gone ends every wait.
//
// A read under way whose file grew takes more room when it is there now;
// otherwise it waits for it, see wait_to_grow. Plain threads and values, so
// it is tested without a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace webhost {

// Enough for the largest file the layer reads (256 MiB) at full speed, with
// room beside it for another large read to be read meanwhile.
inline constexpr std::size_t byte_answer_budget = std::size_t{384} << 20;
// Reads of at most this many bytes are small: they have room of their own.
inline constexpr std::size_t small_answer = std::size_t{1} << 20;
inline constexpr std::size_t small_answer_room = std::size_t{8} << 20;

class ByteBudget {
    struct State;

public:
    struct Limits {
        std::size_t capacity = byte_answer_budget;   // shared by every read that is not small
        std::size_t small = small_answer;            // the largest small read
        std::size_t small_room = small_answer_room;  // the small reads' own room (at least `small`)
    };
    // Runs a task on another thread, soon.
    using Post = std::function<void(std::function<void()>)>;

    explicit ByteBudget(Post post);
    ByteBudget(Post post, Limits limits);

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
        // More bytes, taken only when they fit now in the read's part, no
        // read there waits to grow, and the read stays within its part's
        // largest read.
        bool grow(std::size_t more);
        // Gives back what the read did not need.
        void shrink_to(std::size_t size);

    private:
        friend class ByteBudget;
        Place(std::shared_ptr<State> state, bool small, std::size_t size)
            : state_(std::move(state)), size_(size), small_(small) {}
        void release();
        std::shared_ptr<State> state_;
        std::size_t size_ = 0;
        bool small_ = false;
    };

    // Called once, on a thread of the pool: the room, or why it never comes.
    using Admitted = std::function<void(base::Result<Place>)>;

    // Room for `size` bytes now, when it is there and no read of its part
    // waits ahead of this one; otherwise nothing is taken.
    std::optional<Place> take_now(const Turn& turn, std::size_t size);

    // Waits for room for `size` bytes, holding no thread, and posts
    // `admitted` with it once it is this read's turn and the bytes fit.
    // Posted with an error at once when they could never fit ("larger than
    // the budget of 384 MiB for answers on their way to the page"); when
    // the turn's page is gone ("the page that asked is gone") or the window
    // is ("the window is gone").
    void wait_for_room(const Turn& turn, std::size_t size, Admitted admitted);

    // A read under way needs `size` bytes where `place` holds fewer, and
    // they are not there now: it waits for them keeping what it holds, and
    // `admitted` is posted with the place grown to `size` (or with why not,
    // the bytes it held given back). False, leaving `place` as it was,
    // when this read may not wait so: `size` is more than its part's
    // largest read, or another read of the part already waits to grow. The
    // read must then give back everything it holds and wait_for_room for
    // the whole, reading its file again from the start.
    //
    // Why no read waits for ever: a read waiting for room holds nothing,
    // and at most one read per part waits while it holds bytes. Every other
    // read that holds bytes is being read or on its way to the page, and
    // gives them back in time: the page fetches its answer or is gone, and
    // a read under way that needs more than there is gives back all it
    // holds. While a read waits to grow, nothing else of its part is let in
    // and no other read there takes more, so the free room only grows until
    // the read fits: its size is at most the part's room. With no read
    // waiting to grow, the first in line holds nothing and fits an empty
    // part, so it too gets in once the reads ahead of it are done.
    bool wait_to_grow(Place& place, const Turn& turn, std::size_t size, Admitted admitted);

    // The page shown has changed: every read for an earlier page stops waiting.
    void new_page();
    // The window is gone: every wait ends, and no read waits again.
    void close();
    // Whether an answer for the turn's page is still wanted.
    bool wanted(const Turn& turn) const;

    const Limits& limits() const;
    std::size_t capacity() const { return limits().capacity; }
    std::size_t held() const;       // in both parts
    std::size_t most_held() const;  // the most ever held at once, in both parts
    std::size_t waiting() const;    // reads waiting for room now, to grow too

private:
    std::shared_ptr<State> state_;
};

// "384 MiB", or the count of bytes for a budget of no whole mebibytes.
std::string budget_text(std::size_t capacity);

}  // namespace webhost
