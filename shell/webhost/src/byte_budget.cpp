/*
 * Counts the bytes of answers on their way to the page against two parts: a shared part of
 * `capacity` bytes and a smaller part kept for reads of at most `small` bytes. A read gets room at
 * once from take_now, or waits in its part's line through wait_for_room or wait_to_grow. Room
 * comes as a move-only Place, which gives its bytes back when it is destroyed, reassigned or
 * shrunk, and each give-back admits waiting reads in order. Each wait is tagged with a page
 * number, so new_page and close end the waits that no longer count. Continuations never run under
 * the mutex: what the lock's holder finds is gathered in a Later and posted through `post` once
 * the lock is let go.
 */
#include "webhost/byte_budget.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace webhost {

namespace {

using Task = std::function<void()>;

}  // namespace

struct ByteBudget::State : std::enable_shared_from_this<State> {
    State(Post p, Limits l) : post(std::move(p)), limits(clamped(l)) {}
    static Limits clamped(Limits l) {
        // This makes every small read fit the small part whenever that part is empty: with small
        // at 1 MiB and small_room at 256 KiB, small becomes 256 KiB.
        l.small = std::min(l.small, l.small_room);
        return l;
    }

    // A read waiting for its bytes, or for more of them.
    struct Waiter {
        std::uint64_t page = 0;
        std::size_t size = 0;  // the bytes it waits to hold
        // For a growing waiter, these bytes are already counted in the part's `held`, so only
        // `size - held` more is needed to admit it.
        std::size_t held = 0;  // the bytes it holds meanwhile (only a read waiting to grow)
        Admitted admitted;
    };
    // One part of the budget.
    struct Part {
        Part(std::size_t r, std::size_t l) : room(r), largest(l) {}
        // `room` bounds all bytes held in the part at once, and `largest` bounds one read's
        // holding: both are `capacity` for the shared part, and small_room and small for the small
        // part.
        const std::size_t room, largest;
        std::size_t held = 0;
        // Keyed by the turn's order, so begin() is always the earliest turn still waiting.
        std::multimap<std::uint64_t, Waiter> waiting;  // by order: the line
        // At most one per part: wait_to_grow refuses a second, and grow refuses while one is set.
        std::optional<Waiter> growing;                 // the one read that waits with bytes
    };

    const Post post;
    const Limits limits;

    mutable std::mutex mutex;  // guards everything below
    Part shared{limits.capacity, limits.capacity}, small{limits.small_room, limits.small};
    // The high-water mark of both parts together, raised only in take.
    std::size_t most_held = 0;
    // Both start at 1; every Turn is stamped with the page that is current when next_turn is
    // called.
    std::uint64_t next_order = 1, page = 1;
    bool closed = false;

    Part& part(bool is_small) { return is_small ? small : shared; }
    // With room 100 and held 70, a request of 30 fits and one of 31 does not.
    bool fits(const Part& p, std::size_t size) const { return p.held + size <= p.room; }
    void take(Part& p, std::size_t size) {
        p.held += size;
        most_held = std::max(most_held, shared.held + small.held);
    }

    // A wait that ended without room; a read that waited to grow gives its
    // bytes back only once it has let go of them.
    struct Refused {
        Admitted admitted;
        std::string why;
        Place held;
    };
    // What the lock's holder found to do; done once the lock is let go, as
    // continuations may give bytes back themselves.
    struct Later {
        std::vector<Task> admitted;
        std::vector<Refused> refused;
    };

    // Lets in what fits now: the read waiting to grow first, then the
    // waiting reads in their order.
    void admit(Part& p, bool is_small, Later& later) {
        if (p.growing) {
            // The growing read comes first and blocks the line: while its missing bytes do not
            // fit, no waiting read is let in, however small.
            if (!fits(p, p.growing->size - p.growing->held)) return;
            take(p, p.growing->size - p.growing->held);
            later.admitted.push_back(grant(std::move(*p.growing), is_small));
            p.growing.reset();
        }
        // Stops at the first read that does not fit, so the reads behind it wait too and order is
        // kept.
        while (!p.waiting.empty() && fits(p, p.waiting.begin()->second.size)) {
            auto first = p.waiting.begin();
            take(p, first->second.size);
            later.admitted.push_back(grant(std::move(first->second), is_small));
            p.waiting.erase(first);
        }
    }
    Task grant(Waiter w, bool is_small);

    // Ends the waits of the reads `gone` says no longer wanted.
    template <class Gone>
    void end_waits(Part& p, bool is_small, Gone gone, const std::string& why, Later& later) {
        for (auto at = p.waiting.begin(); at != p.waiting.end();) {
            if (!gone(at->second)) {
                ++at;
                continue;
            }
            // A plain waiter holds nothing, so its refusal carries an empty Place.
            later.refused.push_back(Refused{std::move(at->second.admitted), why, {}});
            at = p.waiting.erase(at);
        }
        if (p.growing && gone(*p.growing)) {
            later.refused.push_back(
                Refused{std::move(p.growing->admitted), why, Place(shared_from_this(), is_small, p.growing->held)});
            p.growing.reset();
        }
    }

    void run(Later later) {
        for (auto& task : later.admitted) post(std::move(task));
        // Every wait that ended is answered by one task: a new page may end
        // thousands of them, each answered in a moment.
        if (!later.refused.empty())
            post([refused = std::make_shared<std::vector<Refused>>(std::move(later.refused))] {
                // Resetting `held` here calls give_back, which takes the lock; this is fine
                // because the task runs after the lock was let go.
                for (auto& r : *refused) {
                    r.admitted(base::Error{r.why});
                    r.held = {};
                }
            });
    }

    void give_back(bool is_small, std::size_t size) {
        Later later;
        {
            std::scoped_lock lock(mutex);
            Part& p = part(is_small);
            // The part's count drops first, so admit sees the freed room, and any continuations it
            // finds run only after the lock is released.
            p.held -= size;
            admit(p, is_small, later);
        }
        run(std::move(later));
    }
};

namespace {

// A task owns what it carries: the room granted goes back if it is dropped
// unrun.
Task admit_task(ByteBudget::Admitted admitted, std::shared_ptr<ByteBudget::Place> place) {
    // The Place sits behind a shared_ptr so the task can be copied as a std::function; if the task
    // is destroyed without running, the last copy releases the room.
    return [admitted = std::move(admitted), place = std::move(place)] { admitted(std::move(*place)); };
}

}  // namespace

std::string budget_text(std::size_t capacity) {
    // Whole mebibytes are written as such: 67108864 gives "64 MiB", while 1000000 gives "1000000
    // bytes".
    if (capacity % (std::size_t{1} << 20) == 0) return std::to_string(capacity >> 20) + " MiB";
    return std::to_string(capacity) + " bytes";
}

ByteBudget::ByteBudget(Post post) : ByteBudget(std::move(post), Limits{}) {}

ByteBudget::ByteBudget(Post post, Limits limits) : state_(std::make_shared<State>(std::move(post), limits)) {}

Task ByteBudget::State::grant(Waiter w, bool is_small) {
    // The Place covers the waiter's whole `size`: for a growing read, this includes the bytes it
    // already held, which stayed counted while it waited.
    return admit_task(std::move(w.admitted), std::make_shared<Place>(Place(shared_from_this(), is_small, w.size)));
}

ByteBudget::Turn ByteBudget::next_turn() {
    std::scoped_lock lock(state_->mutex);
    return Turn{state_->next_order++, state_->page};
}

std::optional<ByteBudget::Place> ByteBudget::take_now(const Turn& turn, std::size_t size) {
    State& s = *state_;
    const bool small = size <= s.limits.small;
    std::scoped_lock lock(s.mutex);
    State::Part& p = s.part(small);
    // It refuses whenever its part has a line or a growing read, so it never jumps ahead of a
    // waiter; it also refuses a shared-part size above `capacity` and a closed budget or old page.
    if (s.closed || s.page != turn.page || size > p.largest || p.growing || !p.waiting.empty() || !s.fits(p, size))
        return std::nullopt;
    s.take(p, size);
    return Place(state_, small, size);
}

void ByteBudget::wait_for_room(const Turn& turn, std::size_t size, Admitted admitted) {
    State& s = *state_;
    const bool small = size <= s.limits.small;
    State::Later later;
    {
        std::scoped_lock lock(s.mutex);
        std::string refused;
        // Only shared-part sizes are checked, since a small size is at most small_room after
        // clamping and always fits an empty small part.
        if (!small && size > s.limits.capacity)
            refused =
                "larger than the budget of " + budget_text(s.limits.capacity) + " for answers on their way to the page";
        else if (s.closed)
            refused = "the window is gone";
        else if (s.page != turn.page)
            refused = "the page that asked is gone";
        if (!refused.empty()) {
            later.refused.push_back(State::Refused{std::move(admitted), std::move(refused), {}});
        } else {
            State::Part& p = s.part(small);
            p.waiting.emplace(turn.order, State::Waiter{turn.page, size, 0, std::move(admitted)});
            // A read that arrives first in an empty line and fits is admitted at once, but its
            // continuation is still posted rather than called here.
            s.admit(p, small, later);
        }
    }
    s.run(std::move(later));
}

bool ByteBudget::wait_to_grow(Place& place, const Turn& turn, std::size_t size, Admitted admitted) {
    State& s = *state_;
    // False for an empty Place or one from another budget, and for a size that is no larger; the
    // caller then has to let go and wait afresh.
    if (place.state_ != state_ || size <= place.size_) return false;
    const bool small = place.small_;
    State::Later later;
    {
        std::scoped_lock lock(s.mutex);
        State::Part& p = s.part(small);
        // Also false past the part's largest holding, or when another read already waits to grow.
        if (size > p.largest || p.growing) return false;
        // The place's bytes stay counted; the waiter holds them from now on.
        p.growing = State::Waiter{turn.page, size, place.size_, std::move(admitted)};
        // The Place is emptied without give_back, so its bytes stay counted and now belong to the
        // waiter.
        place.state_.reset();
        place.size_ = 0;
        if (s.closed)
            s.end_waits(
                p, small, [](const State::Waiter&) { return true; }, "the window is gone", later);
        else if (s.page != turn.page)
            s.end_waits(
                p, small, [&](const State::Waiter& w) { return w.page != s.page; }, "the page that asked is gone",
                later);
        else
            s.admit(p, small, later);
    }
    s.run(std::move(later));
    return true;
}

void ByteBudget::new_page() {
    State& s = *state_;
    State::Later later;
    {
        std::scoped_lock lock(s.mutex);
        // Every wait tagged with an earlier page is refused, and then each part admits again,
        // because a refused head of the line may have been holding back reads of the new page.
        ++s.page;
        for (bool small : {false, true}) {
            State::Part& p = s.part(small);
            s.end_waits(
                p, small, [&](const State::Waiter& w) { return w.page != s.page; }, "the page that asked is gone",
                later);
            s.admit(p, small, later);
        }
    }
    s.run(std::move(later));
}

void ByteBudget::close() {
    State& s = *state_;
    State::Later later;
    {
        std::scoped_lock lock(s.mutex);
        // Once set, take_now and wait_for_room refuse everything; Places already handed out still
        // give their bytes back when released.
        s.closed = true;
        for (bool small : {false, true})
            s.end_waits(
                s.part(small), small, [](const State::Waiter&) { return true; }, "the window is gone", later);
    }
    s.run(std::move(later));
}

bool ByteBudget::wanted(const Turn& turn) const {
    std::scoped_lock lock(state_->mutex);
    // A turn is wanted only while the budget is open and its page is still current.
    return !state_->closed && state_->page == turn.page;
}

const ByteBudget::Limits& ByteBudget::limits() const { return state_->limits; }

std::size_t ByteBudget::held() const {
    std::scoped_lock lock(state_->mutex);
    return state_->shared.held + state_->small.held;
}

std::size_t ByteBudget::most_held() const {
    std::scoped_lock lock(state_->mutex);
    return state_->most_held;
}

std::size_t ByteBudget::waiting() const {
    std::scoped_lock lock(state_->mutex);
    std::size_t count = 0;
    // A growing read counts as one waiter alongside its part's line.
    for (const auto* p : {&state_->shared, &state_->small}) count += p->waiting.size() + (p->growing ? 1 : 0);
    return count;
}

// ---- Place ----

ByteBudget::Place::Place(Place&& other) noexcept
    : state_(std::move(other.state_)), size_(std::exchange(other.size_, 0)), small_(other.small_) {}

ByteBudget::Place& ByteBudget::Place::operator=(Place&& other) noexcept {
    if (this != &other) {
        // This place's own bytes go back before it takes over the other's, which may admit
        // waiters.
        release();
        state_ = std::move(other.state_);
        size_ = std::exchange(other.size_, 0);
        small_ = other.small_;
    }
    return *this;
}

ByteBudget::Place::~Place() { release(); }

void ByteBudget::Place::release() {
    // Giving back may admit waiting reads; their continuations are posted, not run here.
    if (state_ && size_ > 0) state_->give_back(small_, size_);
    state_.reset();
    size_ = 0;
}

bool ByteBudget::Place::grow(std::size_t more) {
    if (!state_) return false;
    std::scoped_lock lock(state_->mutex);
    State::Part& p = state_->part(small_);
    // Refused while another read waits to grow, past the part's largest holding, or when the part
    // lacks `more` bytes of room.
    if (p.growing || size_ + more > p.largest || !state_->fits(p, more)) return false;
    state_->take(p, more);
    size_ += more;
    return true;
}

void ByteBudget::Place::shrink_to(std::size_t size) {
    if (!state_ || size >= size_) return;
    // Only ever gives back: a place holding 100 bytes, shrunk to 60, returns 40; a larger or equal
    // size leaves it as it is.
    state_->give_back(small_, size_ - size);
    size_ = size;
}

}  // namespace webhost
