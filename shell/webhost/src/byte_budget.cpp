#include "webhost/byte_budget.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

namespace webhost {

struct ByteBudget::State {
    explicit State(std::size_t c) : capacity(c) {}
    const std::size_t capacity;
    mutable std::mutex mutex;  // guards everything below
    std::condition_variable changed;
    std::size_t held = 0, most_held = 0;
    std::uint64_t next_order = 1, page = 1;
    bool closed = false;
    std::set<std::uint64_t> waiting;  // the orders of the reads waiting for room

    void take(std::size_t size) {
        held += size;
        most_held = std::max(most_held, held);
    }
    void give_back(std::size_t size) {
        {
            std::scoped_lock lock(mutex);
            held -= size;
        }
        changed.notify_all();
    }
};

std::string budget_text(std::size_t capacity) {
    if (capacity % (std::size_t{1} << 20) == 0) return std::to_string(capacity >> 20) + " MiB";
    return std::to_string(capacity) + " bytes";
}

ByteBudget::ByteBudget(std::size_t capacity) : state_(std::make_shared<State>(capacity)) {}

ByteBudget::Turn ByteBudget::next_turn() {
    std::scoped_lock lock(state_->mutex);
    return Turn{state_->next_order++, state_->page};
}

base::Result<ByteBudget::Place> ByteBudget::wait_for_room(const Turn& turn, std::size_t size) {
    State& s = *state_;
    if (size > s.capacity)
        return base::Error{"larger than the budget of " + budget_text(s.capacity) +
                           " for answers on their way to the page"};
    std::unique_lock lock(s.mutex);
    s.waiting.insert(turn.order);
    bool ended = false;
    s.changed.wait(lock, [&] {
        ended = s.closed || s.page != turn.page;
        return ended || (*s.waiting.begin() == turn.order && s.held + size <= s.capacity);
    });
    s.waiting.erase(turn.order);
    if (ended) {
        bool closed = s.closed;
        lock.unlock();
        s.changed.notify_all();  // the next in line may go now
        return base::Error{closed ? "the window is gone" : "the page that asked is gone"};
    }
    s.take(size);
    lock.unlock();
    // The next in line may fit beside this read.
    s.changed.notify_all();
    return Place(state_, size);
}

void ByteBudget::new_page() {
    {
        std::scoped_lock lock(state_->mutex);
        ++state_->page;
    }
    state_->changed.notify_all();
}

void ByteBudget::close() {
    {
        std::scoped_lock lock(state_->mutex);
        state_->closed = true;
    }
    state_->changed.notify_all();
}

bool ByteBudget::wanted(const Turn& turn) const {
    std::scoped_lock lock(state_->mutex);
    return !state_->closed && state_->page == turn.page;
}

std::size_t ByteBudget::capacity() const { return state_->capacity; }

std::size_t ByteBudget::held() const {
    std::scoped_lock lock(state_->mutex);
    return state_->held;
}

std::size_t ByteBudget::most_held() const {
    std::scoped_lock lock(state_->mutex);
    return state_->most_held;
}

std::size_t ByteBudget::waiting() const {
    std::scoped_lock lock(state_->mutex);
    return state_->waiting.size();
}

// ---- Place ----

ByteBudget::Place::Place(Place&& other) noexcept
    : state_(std::move(other.state_)), size_(std::exchange(other.size_, 0)) {}

ByteBudget::Place& ByteBudget::Place::operator=(Place&& other) noexcept {
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

ByteBudget::Place::~Place() { release(); }

void ByteBudget::Place::release() {
    if (state_ && size_ > 0) state_->give_back(size_);
    state_.reset();
    size_ = 0;
}

bool ByteBudget::Place::grow(std::size_t more) {
    if (!state_) return false;
    std::scoped_lock lock(state_->mutex);
    if (state_->held + more > state_->capacity) return false;
    state_->take(more);
    size_ += more;
    return true;
}

void ByteBudget::Place::shrink_to(std::size_t size) {
    if (!state_ || size >= size_) return;
    state_->give_back(size_ - size);
    size_ = size;
}

}  // namespace webhost
