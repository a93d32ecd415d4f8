// The web-view layer's promises that need no window.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "webhost/webhost.hpp"

namespace {

using Kind = webhost::Responder::Kind;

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

// Each of `count` tasks waits for all the others to arrive; true when every
// one of them saw the others, i.e. they ran at the same time. A pool that
// queued them would leave the first one waiting out the 30 s limit.
bool all_ran_together(const webhost::AppHandle& app, int count) {
    struct Meeting {
        std::mutex mutex;
        std::condition_variable all_here;
        int arrived = 0, met = 0, finished = 0;
    };
    auto m = std::make_shared<Meeting>();
    for (int i = 0; i < count; ++i)
        app.spawn_blocking([m, count] {
            std::unique_lock lock(m->mutex);
            if (++m->arrived == count) m->all_here.notify_all();
            if (m->all_here.wait_for(lock, std::chrono::seconds(30), [&] { return m->arrived == count; })) ++m->met;
            ++m->finished;
            m->all_here.notify_all();
        });
    std::unique_lock lock(m->mutex);
    m->all_here.wait(lock, [&] { return m->finished == count; });
    return m->met == count;
}

TEST(Pools, ManyBlockingTasksRunAtOnce) {
    auto app = webhost::Builder().handle();
    EXPECT_TRUE(all_ran_together(app, 16));
}

TEST(Pools, BlockingTasksPostedTogetherDoNotQueueBehindEachOther) {
    // An idle thread that was woken but has not yet taken its task must not
    // count for the next task too. The short pauses only make an idle thread
    // likely; the result holds whether or not the thread was idle yet.
    auto app = webhost::Builder().handle();
    ASSERT_TRUE(all_ran_together(app, 1));
    for (int round = 0; round < 20; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(all_ran_together(app, 2)) << "round " << round;
    }
}

}  // namespace

TEST(ContextMenu, KeepsOnlyEditingItemsAndOnlyInEditableFields) {
    using webhost::MenuItem;
    using M = MenuItem;
    const std::vector<M> navigation = {M::Other, M::Other, M::Other, M::Other};  // Back, Forward, Stop, Reload
    const std::vector<M> field = {M::Other, M::Other,     M::Cut,   M::Copy,  M::Paste,
                                  M::Other, M::SelectAll, M::Other, M::Other, M::Paste};
    struct Case {
        const char* what;
        std::vector<M> offered;
        bool editable;
        std::vector<std::size_t> kept;
    } cases[] = {
        {"navigation outside a field", navigation, false, {}},
        {"an empty menu", {}, false, {}},
        {"copy of a selection outside a field", {M::Copy, M::Other}, false, {}},
        {"a text field's menu", field, true, {2, 3, 4, 6}},
        {"navigation in a field", navigation, true, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(webhost::kept_menu_items(c.offered, c.editable), c.kept) << c.what;
    EXPECT_EQ(webhost::menu_item_name(M::SelectAll), "select all");
}
