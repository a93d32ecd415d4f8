// The budget for byte answers on their way to the page: reads wait for room
// in the order they were asked for, a read that could never fit is refused at
// once, and the reads of a page that is gone stop waiting.
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "webhost/byte_budget.hpp"

namespace {

using webhost::ByteBudget;

// Spins until `count` reads wait: each read below is started only once the
// one before it waits, so their order in line is the order they were started.
void until_waiting(const ByteBudget& budget, std::size_t count) {
    while (budget.waiting() < count) std::this_thread::yield();
}

TEST(ByteBudget, ReadsPastTheBudgetWaitTheirTurnInTheOrderAsked) {
    ByteBudget budget(10);
    auto first = budget.wait_for_room(budget.next_turn(), 8);
    ASSERT_TRUE(first.ok());
    std::mutex mutex;
    std::vector<std::size_t> admitted;
    std::vector<ByteBudget::Place> places;
    auto count = [&] {
        std::scoped_lock lock(mutex);
        return admitted.size();
    };
    std::vector<std::thread> reads;
    // 5 does not fit beside 8; 1 would, but was asked for after it.
    for (std::size_t size : {5, 1}) {
        auto turn = budget.next_turn();
        reads.emplace_back([&, turn, size] {
            auto place = budget.wait_for_room(turn, size);
            ASSERT_TRUE(place.ok());
            std::scoped_lock lock(mutex);
            admitted.push_back(size);
            places.push_back(std::move(place).value());
        });
        until_waiting(budget, reads.size());
    }
    EXPECT_EQ(budget.held(), 8u);
    // Room for the 5, which then leaves none for the 1.
    first.value().shrink_to(5);
    while (count() < 1) std::this_thread::yield();
    EXPECT_EQ(admitted, std::vector<std::size_t>{5});
    EXPECT_EQ(budget.waiting(), 1u);
    EXPECT_EQ(budget.held(), 10u);
    first.value() = {};  // the first read's bytes reached the page
    while (count() < 2) std::this_thread::yield();
    for (auto& r : reads) r.join();
    EXPECT_EQ(admitted, (std::vector<std::size_t>{5, 1}));
    EXPECT_EQ(budget.held(), 6u);
    EXPECT_EQ(budget.most_held(), 10u);
    places.clear();
    EXPECT_EQ(budget.held(), 0u);
}

TEST(ByteBudget, AReadThatCouldNeverFitIsRefusedAtOnceNamingTheLimit) {
    ByteBudget budget;
    auto refused = budget.wait_for_room(budget.next_turn(), webhost::byte_answer_budget + 1);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "larger than the budget of 384 MiB for answers on their way to the page");
    EXPECT_TRUE(budget.wait_for_room(budget.next_turn(), webhost::byte_answer_budget).ok());
    EXPECT_EQ(webhost::budget_text(1000), "1000 bytes");
}

TEST(ByteBudget, ANewPageEndsTheWaitsOfTheOldOneAndTheWindowsEndEveryWait) {
    ByteBudget budget(10);
    auto full = budget.wait_for_room(budget.next_turn(), 10);
    ASSERT_TRUE(full.ok());
    const auto old_turn = budget.next_turn();
    std::string old_answer;
    std::thread old_read([&] { old_answer = budget.wait_for_room(old_turn, 1).error(); });
    until_waiting(budget, 1);
    budget.new_page();
    old_read.join();
    EXPECT_EQ(old_answer, "the page that asked is gone");
    EXPECT_FALSE(budget.wanted(old_turn));

    const auto new_turn = budget.next_turn();
    EXPECT_TRUE(budget.wanted(new_turn));
    std::string new_answer;
    std::thread new_read([&] { new_answer = budget.wait_for_room(new_turn, 1).error(); });
    until_waiting(budget, 1);
    budget.close();
    new_read.join();
    EXPECT_EQ(new_answer, "the window is gone");
    EXPECT_FALSE(budget.wanted(new_turn));
    EXPECT_EQ(budget.waiting(), 0u);
}

TEST(ByteBudget, AReadGrowsOnlyIntoRoomThereIsNowAndGivesBackWhatItDidNotNeed) {
    ByteBudget budget(10);
    auto a = budget.wait_for_room(budget.next_turn(), 4);
    auto b = budget.wait_for_room(budget.next_turn(), 4);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_TRUE(a.value().grow(2));
    EXPECT_FALSE(b.value().grow(1)) << "no room: a read under way never waits";
    EXPECT_EQ(a.value().size(), 6u);
    a.value().shrink_to(1);
    EXPECT_EQ(budget.held(), 5u);
    EXPECT_TRUE(b.value().grow(5));
    EXPECT_EQ(budget.most_held(), 10u);
    a.value() = {};
    b.value() = {};
    EXPECT_EQ(budget.held(), 0u);
}

TEST(ByteBudget, ManyReadsAtOnceNeverHoldMoreThanTheBudget) {
    // 32 threads each make 50 reads of up to a third of the budget, holding
    // each a moment: every read is served, the budget is never exceeded, and
    // all of it comes back.
    ByteBudget budget(3000);
    std::vector<std::thread> threads;
    std::atomic<int> served{0};
    for (int t = 0; t < 32; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 random(t);
            for (int i = 0; i < 50; ++i) {
                auto place = budget.wait_for_room(budget.next_turn(), random() % 1000 + 1);
                if (!place.ok()) return;
                ++served;
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(served, 32 * 50);
    EXPECT_LE(budget.most_held(), 3000u);
    EXPECT_EQ(budget.held(), 0u);
}

}  // namespace
