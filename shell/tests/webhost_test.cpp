// The web-view layer's promises that need no window.
#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "webhost/webhost.hpp"

namespace {

using Kind = webhost::Responder::Kind;

TEST(ManagedState, OneValuePerTypeRegisteringTwiceRefused) {
    struct Counter {
        int n;
    };
    webhost::Builder builder;
    EXPECT_TRUE(builder.manage(Counter{1}));
    EXPECT_FALSE(builder.manage(Counter{2}));
    auto app = builder.handle();
    EXPECT_FALSE(app.manage(Counter{3}));
    ASSERT_NE(app.state<Counter>(), nullptr);
    EXPECT_EQ(app.state<Counter>()->n, 1);
    EXPECT_EQ(app.state<int>(), nullptr);
    EXPECT_TRUE(app.manage(7));
    EXPECT_EQ(*app.state<int>(), 7);
}

TEST(Responder, AnswersOnceFromAnyThread) {
    std::atomic<int> answers{0};
    std::string first;
    {
        webhost::Responder r([&](Kind k, std::string body) {
            if (answers++ == 0) first = (k == Kind::Json ? "json " : "other ") + body;
        });
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([r, i] { r.json(i == 0 ? webhost::Json{{"a", 1}} : webhost::Json(i)); });
        for (auto& t : threads) t.join();
        r.error("late");
    }
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(first.starts_with("json "));
}

TEST(Responder, ACallNobodyAnswersGetsAnError) {
    std::vector<std::pair<Kind, std::string>> seen;
    {
        webhost::Responder r([&](Kind k, std::string body) { seen.emplace_back(k, body); });
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, Kind::Error);
    EXPECT_EQ(seen[0].second, "the command gave no answer");
}

TEST(Responder, KeysKeepTheirOrder) {
    std::string body;
    webhost::Responder([&](Kind, std::string b) { body = b; }).json(webhost::Json{{"z", 1}, {"a", 2}});
    EXPECT_EQ(body, "{\"z\":1,\"a\":2}");
}

TEST(Pools, ManyBlockingTasksRunAtOnce) {
    // Blocking tasks must not wait for each other: all of them hold a barrier.
    auto app = webhost::Builder().handle();
    constexpr int tasks = 16;
    auto arrived = std::make_shared<std::atomic<int>>(0);
    auto all = std::make_shared<std::promise<void>>();
    auto done = all->get_future();
    for (int i = 0; i < tasks; ++i)
        app.spawn_blocking([arrived, all] {
            if (++*arrived == tasks) all->set_value();
            while (*arrived < tasks) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    EXPECT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST(Pools, BlockingTasksPostedTogetherDoNotQueueBehindEachOther) {
    // An idle thread that was woken but has not yet taken its task must not
    // count for the next task too: both tasks hold a barrier.
    auto app = webhost::Builder().handle();
    auto warm = std::make_shared<std::promise<void>>();
    auto warmed = warm->get_future();
    app.spawn_blocking([warm] { warm->set_value(); });
    warmed.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // its thread is idle now
    for (int round = 0; round < 20; ++round) {
        auto arrived = std::make_shared<std::atomic<int>>(0);
        auto both = std::make_shared<std::promise<void>>();
        auto done = both->get_future();
        for (int i = 0; i < 2; ++i)
            app.spawn_blocking([arrived, both] {
                if (++*arrived == 2) both->set_value();
                auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                while (*arrived < 2 && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        ASSERT_EQ(done.wait_for(std::chrono::seconds(1)), std::future_status::ready) << "round " << round;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // both threads idle again
    }
}

}  // namespace
