// The budget for byte answers on their way to the page: reads of one part
// get room in the order they were asked for, small reads have room of their
// own, a read that could never fit is refused at once, the reads of a page
// that is gone stop waiting, and a read that grows waits for its room
// without ever waiting for ever. No read waits on a thread: what the budget
// posts is run here when the test says so.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core.hpp"
#include "webhost/byte_budget.hpp"

namespace {

using webhost::ByteBudget;
using Place = ByteBudget::Place;

// What the budget posts waits here until the test runs it.
struct Posted {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    ByteBudget::Post post() {
        return [this](std::function<void()> task) {
            std::scoped_lock lock(mutex);
            tasks.push_back(std::move(task));
        };
    }
    void run() {
        for (;;) {
            std::function<void()> task;
            {
                std::scoped_lock lock(mutex);
                if (tasks.empty()) return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
    }
};

// A read's answer from the budget: nothing yet, its place, or why not.
struct Answer {
    std::optional<base::Result<Place>> got;
    ByteBudget::Admitted admitted() {
        return [this](base::Result<Place> place) { got.emplace(std::move(place)); };
    }
    bool in() const { return got && got->ok(); }
    std::size_t size() const { return got->value().size(); }
    std::string error() const { return got && !got->ok() ? got->error() : "(no error)"; }
};

TEST(ByteBudget, ReadsOfOnePartAreLetInInTheOrderAsked) {
    Posted posted;
    ByteBudget budget(posted.post(), {10, 0, 0});
    auto first = budget.take_now(budget.next_turn(), 8);
    ASSERT_TRUE(first);
    // 5 does not fit beside 8; 1 would, but was asked for after it.
    Answer five, one;
    budget.wait_for_room(budget.next_turn(), 5, five.admitted());
    EXPECT_FALSE(budget.take_now(budget.next_turn(), 1)) << "reads wait their turn";
    budget.wait_for_room(budget.next_turn(), 1, one.admitted());
    posted.run();
    EXPECT_FALSE(five.got || one.got);
    EXPECT_EQ(budget.waiting(), 2u);
    // Room for the 5, which then leaves none for the 1.
    first->shrink_to(5);
    posted.run();
    EXPECT_TRUE(five.in());
    EXPECT_FALSE(one.got);
    EXPECT_EQ(budget.held(), 10u);
    first.reset();  // the first read's bytes reached the page
    posted.run();
    EXPECT_TRUE(one.in());
    EXPECT_EQ(budget.held(), 6u);
    EXPECT_EQ(budget.most_held(), 10u);
    five.got.reset();
    one.got.reset();
    EXPECT_EQ(budget.held(), 0u);
    EXPECT_EQ(budget.waiting(), 0u);
}

TEST(ByteBudget, SmallReadsHaveRoomOfTheirOwnWhileLargeOnesWait) {
    Posted posted;
    ByteBudget budget(posted.post(), {100, 10, 30});
    auto large = budget.take_now(budget.next_turn(), 100);
    ASSERT_TRUE(large);
    Answer waiting_large;
    budget.wait_for_room(budget.next_turn(), 11, waiting_large.admitted());
    // Small reads (up to 10) pass the large ones, in their own 30.
    std::vector<Place> small;
    for (std::size_t size : {10, 10, 1, 9}) {
        auto place = budget.take_now(budget.next_turn(), size);
        ASSERT_TRUE(place) << size;
        small.push_back(std::move(*place));
    }
    Answer next_small, later_small;
    budget.wait_for_room(budget.next_turn(), 2, next_small.admitted());
    budget.wait_for_room(budget.next_turn(), 1, later_small.admitted());
    posted.run();
    EXPECT_FALSE(next_small.got || later_small.got || waiting_large.got);
    EXPECT_EQ(budget.held(), 130u);
    small[2] = {};  // 1 back: not enough for the first small read in line
    posted.run();
    EXPECT_FALSE(next_small.got || later_small.got);
    small[3] = {};
    posted.run();
    EXPECT_TRUE(next_small.in() && later_small.in());
    EXPECT_FALSE(waiting_large.got) << "the small reads' room is not the large ones'";
    large.reset();
    posted.run();
    EXPECT_TRUE(waiting_large.in());
    EXPECT_EQ(budget.most_held(), 130u);
}

TEST(ByteBudget, AReadThatCouldNeverFitIsRefusedAtOnceNamingTheLimit) {
    Posted posted;
    ByteBudget budget(posted.post());
    Answer refused, whole;
    budget.wait_for_room(budget.next_turn(), webhost::byte_answer_budget + 1, refused.admitted());
    budget.wait_for_room(budget.next_turn(), webhost::byte_answer_budget, whole.admitted());
    posted.run();
    EXPECT_EQ(refused.error(), "larger than the budget of 384 MiB for answers on their way to the page");
    EXPECT_TRUE(whole.in());
    EXPECT_EQ(webhost::budget_text(1000), "1000 bytes");
}

TEST(ByteBudget, ANewPageEndsTheWaitsOfTheOldOneAndTheWindowsEndEveryWait) {
    Posted posted;
    ByteBudget budget(posted.post(), {10, 1, 1});
    auto full = budget.take_now(budget.next_turn(), 8);
    auto small_full = budget.take_now(budget.next_turn(), 1);
    const auto old_turn = budget.next_turn();
    auto growing = budget.take_now(old_turn, 2);
    ASSERT_TRUE(full && small_full && growing);
    EXPECT_EQ(growing->size(), 2u);
    Answer old_large, old_small, old_growing;
    budget.wait_for_room(old_turn, 3, old_large.admitted());
    budget.wait_for_room(old_turn, 1, old_small.admitted());
    // The shared part is full: the read of 2 waits for 4 keeping its 2.
    ASSERT_TRUE(budget.wait_to_grow(*growing, old_turn, 4, old_growing.admitted()));
    EXPECT_EQ(budget.held(), 11u);
    budget.new_page();
    posted.run();
    for (auto* a : {&old_large, &old_small, &old_growing}) EXPECT_EQ(a->error(), "the page that asked is gone");
    EXPECT_EQ(budget.held(), 9u) << "the waiting read's bytes went back";
    EXPECT_FALSE(budget.wanted(old_turn));
    EXPECT_FALSE(budget.take_now(old_turn, 0));

    const auto new_turn = budget.next_turn();
    EXPECT_TRUE(budget.wanted(new_turn));
    Answer new_read;
    budget.wait_for_room(new_turn, 1, new_read.admitted());
    budget.close();
    posted.run();
    EXPECT_EQ(new_read.error(), "the window is gone");
    EXPECT_FALSE(budget.wanted(new_turn));
    Answer after;
    budget.wait_for_room(budget.next_turn(), 0, after.admitted());
    posted.run();
    EXPECT_EQ(after.error(), "the window is gone");
    EXPECT_EQ(budget.waiting(), 0u);
}

TEST(ByteBudget, AReadGrowsIntoRoomThereIsNowOrWaitsForItKeepingWhatItHolds) {
    Posted posted;
    ByteBudget budget(posted.post(), {10, 2, 4});
    const auto a_turn = budget.next_turn(), b_turn = budget.next_turn();
    auto a = budget.take_now(a_turn, 4);
    auto b = budget.take_now(b_turn, 4);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->grow(2));
    EXPECT_FALSE(b->grow(1)) << "no room now";
    Answer b_grown;
    ASSERT_TRUE(budget.wait_to_grow(*b, b_turn, 6, b_grown.admitted()));
    EXPECT_EQ(b->size(), 0u) << "the wait holds b's bytes now";
    EXPECT_EQ(budget.held(), 10u);
    EXPECT_EQ(budget.waiting(), 1u);
    // Only one read waits holding bytes: a must let go of its own instead.
    Answer a_grown;
    EXPECT_FALSE(budget.wait_to_grow(*a, a_turn, 7, a_grown.admitted()));
    EXPECT_EQ(a->size(), 6u);
    // While b waits to grow, nothing else of its part gets in or grows.
    Answer c;
    budget.wait_for_room(budget.next_turn(), 3, c.admitted());
    a->shrink_to(1);
    EXPECT_FALSE(a->grow(1));
    posted.run();
    ASSERT_TRUE(b_grown.in());
    EXPECT_EQ(b_grown.size(), 6u);
    EXPECT_TRUE(c.in()) << "1 + 6 + 3 fit";
    EXPECT_EQ(budget.held(), 10u);
    // A small read grows within the small reads' largest only.
    const auto s_turn = budget.next_turn();
    auto s = budget.take_now(s_turn, 1);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->grow(1));
    EXPECT_FALSE(s->grow(1));
    Answer s_grown;
    EXPECT_FALSE(budget.wait_to_grow(*s, s_turn, 3, s_grown.admitted())) << "past the small reads' largest";
    a.reset();
    b_grown.got.reset();
    c.got.reset();
    s.reset();
    EXPECT_EQ(budget.held(), 0u);
    EXPECT_LE(budget.most_held(), 14u);
}

// Reads on many threads at once, each holding its bytes a moment, growing
// some of the time (into room there is now, or waiting for it, or letting go
// of all it holds when another waits; a small read may grow into a large
// one) and going on with its next read from the worker its room was posted
// to. Every read ends: one waiting for ever would hold the test until its
// bound. The test's own count of what the reads hold, taken after the
// budget's and given back before it, never passes either part's room.
class Reads {
public:
    static constexpr ByteBudget::Limits limits{3000, 100, 400};

    Reads() : budget_([this](std::function<void()> task) { pool_.post(std::move(task)); }, limits) {}

    // `chains` reads at once, each followed by the next until `each` are done.
    bool run(int chains, int each) {
        for (int c = 0; c < chains; ++c) {
            auto chain = std::make_shared<Chain>(Chain{this, each, std::mt19937(c)});
            pool_.post([chain] { Chain::next(chain); });
        }
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, std::chrono::minutes(2), [&] { return done_ == chains * each; });
    }
    int done() {
        std::scoped_lock lock(mutex_);
        return done_;
    }
    std::size_t most(bool small) const { return most_[small]; }
    const ByteBudget& budget() const { return budget_; }

private:
    struct Chain {
        Reads* reads;
        int left;
        std::mt19937 random;
        static void next(const std::shared_ptr<Chain>& chain) {
            if (chain->left-- == 0) return;
            auto read = std::make_shared<Read>();
            read->reads = chain->reads;
            read->chain = chain;
            read->start();
        }
    };
    struct Read : std::enable_shared_from_this<Read> {
        Reads* reads;
        std::shared_ptr<Chain> chain;
        ByteBudget::Turn turn;
        std::size_t grow_to = 0;
        Place place;

        std::mt19937& random() { return chain->random; }
        void start() {
            turn = reads->budget_.next_turn();
            const bool small = random()() % 2 == 0;
            const std::size_t size = small ? random()() % 50 + 1 : random()() % 1000 + 101;
            grow_to = size + (random()() % 3 == 0 ? random()() % (small ? 150 : 1000) : 0);
            ask(size);
        }
        ByteBudget::Admitted go_on() {
            return [self = shared_from_this()](base::Result<Place> p) {
                ASSERT_TRUE(p.ok()) << p.error();
                self->admitted(std::move(p).value());
            };
        }
        void ask(std::size_t size) {
            if (auto now = reads->budget_.take_now(turn, size)) return admitted(std::move(*now));
            reads->budget_.wait_for_room(turn, size, go_on());
        }
        bool small() const { return place.size() <= limits.small; }
        void admitted(Place p) {
            place = std::move(p);
            reads->took(small(), place.size());
            std::this_thread::sleep_for(std::chrono::microseconds(random()() % 200));
            if (place.size() >= grow_to) return finish();
            const bool was_small = small();
            const std::size_t more = grow_to - place.size();
            if (place.grow(more)) {
                reads->took(was_small, more);
                return finish();
            }
            reads->gave(was_small, place.size());
            if (reads->budget_.wait_to_grow(place, turn, grow_to, go_on())) return;
            // Another waits with bytes, or a small read outgrew its part.
            place = {};
            ask(grow_to);
        }
        void finish() {
            reads->gave(small(), place.size());
            place = {};
            reads->ended();
            Chain::next(chain);
        }
    };

    void took(bool small, std::size_t size) {
        std::size_t now = held_[small] += size;
        for (std::size_t seen = most_[small]; now > seen && !most_[small].compare_exchange_weak(seen, now);) {}
    }
    void gave(bool small, std::size_t size) { held_[small] -= size; }
    void ended() {
        {
            std::scoped_lock lock(mutex_);
            ++done_;
        }
        ended_.notify_all();
    }

    webhost::Pool pool_{32, "budget-test"};
    ByteBudget budget_;
    std::atomic<std::size_t> held_[2] = {0, 0}, most_[2] = {0, 0};
    std::mutex mutex_;
    std::condition_variable ended_;
    int done_ = 0;
};

TEST(ByteBudget, ManyReadsThatGrowAllEndAndNeverHoldMoreThanTheirPart) {
    Reads reads;
    EXPECT_TRUE(reads.run(32, 50)) << reads.done() << " reads ended, " << reads.budget().waiting() << " wait";
    EXPECT_LE(reads.most(false), Reads::limits.capacity);
    EXPECT_LE(reads.most(true), Reads::limits.small_room);
    EXPECT_LE(reads.budget().most_held(), Reads::limits.capacity + Reads::limits.small_room);
    EXPECT_EQ(reads.budget().held(), 0u);
    EXPECT_EQ(reads.budget().waiting(), 0u);
}

}  // namespace
