// The layer's byte answers without a window: a stand-in engine runs the event
// loop's turns when the test says so, and the test plays the page, calling
// through the channel and fetching each answer's pieces as the bridge does.
// Reads wait for room in the budget in the order asked, holding no worker
// and no file meanwhile, are answered whole and correct, and belong to the
// page that asked: a new page drops what was parked for the old one and
// stops its reads.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/test_files.hpp"
#include "base/text.hpp"
#include "core.hpp"

namespace {

namespace fs = std::filesystem;
using webhost::ByteBudget;
using webhost::Json;

constexpr std::size_t MiB = std::size_t{1} << 20;
// Bounds a wait only so that a run that hangs fails; a loaded machine meets it.
constexpr auto hung = std::chrono::minutes(2);

// The event loop is the test's thread: what other threads post waits until
// the test runs the loop's next turn.
class StandInEngine final : public webhost::Engine {
public:
    base::Result<void> start(const std::string&, const std::string&, bool, webhost::EngineHost&) override { return {}; }
    void run(std::function<void()>) override {}
    void quit() override {}
    void post(std::function<void()> fn) override {
        {
            std::scoped_lock lock(mutex_);
            posted_.push_back(std::move(fn));
        }
        arrived_.notify_all();
    }
    void open_window(const webhost::WindowSpec&) override {}
    void close_window() override {}
    std::optional<std::string> page_uri() const override { return "talvo://localhost/index.html"; }
    void present() override {}
    void stop_page() override {}
    void reload_page() override {}
    void ask_stop_page(std::function<void(bool)>) override {}
    void dismiss_stop_question() override {}
    void run_script(const std::string&) override {}
    void show_file_dialog(const webhost::FileDialog&, webhost::FileDialogDone) override {}

    bool has_posted() {
        std::scoped_lock lock(mutex_);
        return !posted_.empty();
    }
    // Waits for something posted, then runs all of it; false when nothing
    // came by `deadline`.
    bool turn(std::chrono::steady_clock::time_point deadline) {
        std::deque<std::function<void()>> now;
        {
            std::unique_lock lock(mutex_);
            if (!arrived_.wait_until(lock, deadline, [&] { return !posted_.empty(); })) return false;
            now.swap(posted_);
        }
        for (auto& fn : now) fn();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> posted_;
};

// A file of `size` bytes whose every byte says which file and where.
std::string pattern(int file, std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + i / 4099 + file * 7) & 0xff);
    return bytes;
}

// The page's bridge: calls "read" (a byte answer) and "other" (a call that
// needs a worker too) through the channel and fetches the answers.
class Page {
public:
    // A budget of `budget` bytes, with 256 KiB of its own for reads of at
    // most 64 KiB; as many workers as the layer has unless told.
    explicit Page(std::size_t budget, std::size_t workers = 512)
        : inner(std::make_shared<webhost::AppHandle::Inner>()) {
        inner->engine = std::make_unique<StandInEngine>();
        inner->workers = webhost::Pool(workers, "test-worker");
        inner->budget = std::make_shared<ByteBudget>(
            [pool = inner->workers](std::function<void()> task) mutable { pool.post(std::move(task)); },
            ByteBudget::Limits{budget, 64 * 1024, 256 * 1024});
        inner->origins = {"talvo://localhost"};
        inner->command_handler = [](webhost::Invocation& call) {
            if (call.name == "other") {
                call.app.spawn_blocking([respond = call.respond] { respond.json("done"); });
                return true;
            }
            if (call.name != "read") return false;
            std::string path = std::get<Json>(call.args)["path"];
            call.app.spawn_blocking([respond = call.respond, path] {
                respond.file(
                    [path]() -> base::Result<base::UniqueFd> {
                        base::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
                        if (!file) return base::Error{"cannot open " + path};
                        return file;
                    },
                    path);
            });
            return true;
        };
    }
    // Reads still waiting when the test is done end as with the window.
    ~Page() { inner->budget->close(); }
    StandInEngine& engine() { return static_cast<StandInEngine&>(*inner->engine); }
    ByteBudget& budget() { return *inner->budget; }

    // A reply reaches the page on the loop's turn, as the engine's does.
    void call(int id, const std::string& path, const std::string& command = "read") {
        webhost::ChannelCall read{webhost::ChannelCall::Kind::Call, command, Json{{"path", path}}.dump(), {}};
        // Replies may come after the test is done with the page: they keep
        // what they reach alive.
        inner->channel_call(read, [inner = inner, replies = replies_, id](std::string text) {
            inner->engine->post([replies, id, text] { replies->emplace_back(id, text); });
        });
    }
    // Runs the loop's turns until the next reply is in: {-1, ""} when none
    // comes.
    std::pair<int, std::string> next_reply() {
        const auto deadline = std::chrono::steady_clock::now() + hung;
        while (taken_ == replies_->size())
            if (!engine().turn(deadline)) return {-1, ""};
        return (*replies_)[taken_++];
    }
    // Runs the loop's turns until the reply to call `id` is in, which is
    // then taken out of the line of replies: "" when none comes.
    std::string reply_to(int id) {
        const auto deadline = std::chrono::steady_clock::now() + hung;
        for (;;) {
            for (std::size_t i = taken_; i < replies_->size(); ++i)
                if ((*replies_)[i].first == id) {
                    std::string text = (*replies_)[i].second;
                    replies_->erase(replies_->begin() + static_cast<std::ptrdiff_t>(i));
                    return text;
                }
            if (!engine().turn(deadline)) return "";
        }
    }
    // The bridge's own message for a parked answer, and its reply (a piece
    // is encoded on a worker).
    std::string ask(webhost::ChannelCall::Kind kind, const std::string& ticket) {
        auto answer = std::make_shared<std::promise<std::string>>();
        inner->channel_call(webhost::ChannelCall{kind, {}, {}, ticket},
                            [answer](std::string text) { answer->set_value(std::move(text)); });
        return answer->get_future().get();
    }
    // The next piece of a parked answer, as the bridge fetches it: "p" and
    // its bytes (decoded from the reply's Base64), or the error reply.
    std::string fetch(const std::string& ticket) {
        std::string reply = ask(webhost::ChannelCall::Kind::NextPiece, ticket);
        if (reply.substr(0, 1) == "!") return reply;
        gsize size = 0;
        std::unique_ptr<guchar, decltype(&g_free)> bytes(g_base64_decode(reply.c_str(), &size), g_free);
        return "p" + std::string(reinterpret_cast<const char*>(bytes.get()), size);
    }
    // A "b<ticket>:<length>" reply's whole answer, fetched piece by piece.
    std::string fetch_all(const std::string& reply) {
        auto colon = reply.find(':');
        std::string ticket = reply.substr(1, colon - 1), bytes;
        std::size_t length = std::stoul(reply.substr(colon + 1));
        do {
            auto piece = fetch(ticket);
            EXPECT_EQ(piece.substr(0, 1), "p") << piece;
            EXPECT_LE(piece.size() - 1, webhost::byte_piece);
            if (piece.size() <= 1) break;
            bytes += piece.substr(1);
        } while (bytes.size() < length);
        return bytes;
    }

    std::shared_ptr<webhost::AppHandle::Inner> inner;

private:
    // The loop's.
    std::shared_ptr<std::vector<std::pair<int, std::string>>> replies_ =
        std::make_shared<std::vector<std::pair<int, std::string>>>();
    std::size_t taken_ = 0;
};

// Files of 5 MiB (two pieces each) under a budget of 6 MiB: one read at a time.
struct Files {
    test_files::TempDir dir;
    std::vector<std::string> paths;
    explicit Files(int count) {
        for (int i = 0; i < count; ++i) {
            paths.push_back(dir / ("file" + std::to_string(i)));
            test_files::write(paths.back(), pattern(i, 5 * MiB));
        }
    }
};

// Calls every read while the budget is full, so that all of them wait and
// their turns are the order of the calls; then lets them go.
void call_all_behind_a_full_budget(Page& page, const Files& files) {
    auto full = page.budget().take_now(page.budget().next_turn(), page.budget().capacity());
    ASSERT_TRUE(full);
    for (int i = 0; i < static_cast<int>(files.paths.size()); ++i) page.call(i, files.paths[i]);
    while (page.budget().waiting() < files.paths.size()) std::this_thread::yield();
}

TEST(ByteAnswers, ConcurrentReadsAreAnsweredWholeInTheOrderAskedWithinTheBudget) {
    Files files(8);
    Page page(6 * MiB);
    call_all_behind_a_full_budget(page, files);
    for (int expected = 0; expected < 8; ++expected) {
        auto [id, reply] = page.next_reply();
        EXPECT_EQ(id, expected) << "answers come in the order the reads were asked for";
        ASSERT_EQ(reply.substr(0, 1), "b") << reply;
        EXPECT_EQ(page.fetch_all(reply), pattern(id, 5 * MiB)) << "read " << id;
    }
    EXPECT_LE(page.budget().most_held(), 6 * MiB);
    EXPECT_EQ(page.budget().held(), 0u);
    EXPECT_TRUE(page.inner->parked.empty());
}

TEST(ByteAnswers, ReadsWaitingForRoomOnEveryWorkerStillLetTheAnswersAheadOfThemThrough) {
    // Four workers, eight reads of which one fits at a time: the waiting
    // reads hold every worker, and the answer ahead of them must still be
    // sent on, piece by piece, to make room.
    Files files(8);
    Page page(6 * MiB, 4);
    for (int i = 0; i < 8; ++i) page.call(i, files.paths[i]);
    std::set<int> answered;
    for (int i = 0; i < 8; ++i) {
        auto [id, reply] = page.next_reply();
        EXPECT_EQ(page.fetch_all(reply), pattern(id, 5 * MiB)) << "read " << id;
        answered.insert(id);
    }
    EXPECT_EQ(answered.size(), 8u);
    EXPECT_EQ(page.budget().held(), 0u);
}

TEST(ByteAnswers, ANewPageDropsWhatWasParkedForTheOldOneAndEndsItsReads) {
    Files files(8);
    Page page(6 * MiB);
    call_all_behind_a_full_budget(page, files);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(page.fetch_all(page.next_reply().second), pattern(i, 5 * MiB));
    // The fourth read is parked and half fetched, the others wait.
    auto [id, reply] = page.next_reply();
    ASSERT_EQ(id, 3);
    std::string ticket = reply.substr(1, reply.find(':') - 1);
    EXPECT_EQ(page.fetch(ticket).size(), 1 + webhost::byte_piece);
    EXPECT_EQ(page.budget().held(), 5 * MiB);

    page.inner->page_committed();
    EXPECT_TRUE(page.inner->parked.empty());
    EXPECT_EQ(page.fetch(ticket), "!\"the answer is no longer there\"");
    for (int i = 4; i < 8; ++i) EXPECT_EQ(page.next_reply().second, "e\"the page that asked is gone\"");
    EXPECT_EQ(page.budget().held(), 0u);
    EXPECT_EQ(page.budget().waiting(), 0u);

    // The new page's reads are served.
    page.call(8, files.paths[5]);
    EXPECT_EQ(page.fetch_all(page.next_reply().second), pattern(5, 5 * MiB));
}

TEST(ByteAnswers, AnAnswerTheBridgeGivesUpHalfWayGivesBackItsBytes) {
    Files files(1);
    Page page(6 * MiB);
    page.call(0, files.paths[0]);
    auto reply = page.next_reply().second;
    std::string ticket = reply.substr(1, reply.find(':') - 1);
    EXPECT_EQ(page.fetch(ticket).size(), 1 + webhost::byte_piece);
    EXPECT_EQ(page.ask(webhost::ChannelCall::Kind::Drop, ticket), "jnull");
    EXPECT_EQ(page.budget().held(), 0u);
    EXPECT_EQ(page.fetch(ticket), "!\"the answer is no longer there\"");
}

TEST(ByteAnswers, AnAnswerReadyAfterItsPageWentIsDroppedNotParked) {
    // The read finishes while the page changes: its answer reaches the loop
    // after the new page is up, and goes instead of waiting for a fetch that
    // will never come.
    Files files(1);
    Page page(6 * MiB);
    page.call(0, files.paths[0]);
    // Its answer is posted to the loop, which has not taken it yet.
    while (!page.engine().has_posted()) std::this_thread::yield();
    page.inner->page_committed();
    EXPECT_EQ(page.next_reply().second.substr(0, 1), "e");
    EXPECT_TRUE(page.inner->parked.empty());
    EXPECT_EQ(page.budget().held(), 0u);
}

TEST(ByteAnswers, AFileThatGrowsOrShrinksWhileItWaitsIsReadToItsEndWithinTheBudget) {
    struct Case {
        const char* what;
        std::size_t size;                                // when the read began
        std::function<void(const std::string&)> change;  // made while it waits
        std::string answer;                              // "" : the file as it is then
    };
    test_files::TempDir dir;
    const std::string path = dir / "changing.stl";
    auto append = [](std::size_t n) {
        return [n](const std::string& p) { std::ofstream(p, std::ios::app | std::ios::binary) << std::string(n, 'g'); };
    };
    const std::vector<Case> cases = {
        {"grows a little", 3 * MiB, append(1000), ""},
        {"grows past the budget", 3 * MiB, append(4 * MiB),
         path + ": the file is larger than the budget of 6 MiB for answers on their way to the page"},
        {"shrinks", 5 * MiB, [](const std::string& p) { fs::resize_file(p, 1000); }, ""},
        {"is emptied", 5 * MiB, [](const std::string& p) { fs::resize_file(p, 0); }, ""},
    };
    for (const auto& c : cases) {
        test_files::write(path, pattern(0, c.size));
        Page page(6 * MiB);
        auto full = page.budget().take_now(page.budget().next_turn(), 6 * MiB);
        ASSERT_TRUE(full);
        page.call(0, path);
        while (page.budget().waiting() < 1) std::this_thread::yield();
        c.change(path);
        full.reset();
        auto reply = page.next_reply().second;
        if (c.answer.empty()) {
            ASSERT_EQ(reply.substr(0, 1), "b") << c.what << ": " << reply;
            EXPECT_EQ(page.fetch_all(reply), test_files::read(path)) << c.what;
        } else {
            EXPECT_EQ(reply, "e" + base::json_string(c.answer)) << c.what;
        }
        EXPECT_EQ(page.budget().held(), 0u) << c.what;
    }
}

TEST(ByteAnswers, AnAnswerThatCouldNeverFitIsRefusedNamingTheLimit) {
    Files files(1);
    Page page(4 * MiB);
    page.call(0, files.paths[0]);
    EXPECT_EQ(
        page.next_reply().second,
        "e" + base::json_string(files.paths[0] +
                                ": the file is larger than the budget of 4 MiB for answers on their way to the page"));
}

// How many descriptors the process has open.
std::size_t open_descriptors() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST(ByteAnswers, ThousandsOfReadsWaitingForRoomHoldNoWorkerAndNoFile) {
    // More reads wait than there are workers, the budget full meanwhile:
    // another call that needs a worker and a small read are answered all
    // the same, and the reads that then get their turn are whole.
    constexpr int reads = 2000;
    Files files(1);
    test_files::write(files.dir / "small", pattern(9, 1024));
    Page page(6 * MiB);
    auto full = page.budget().take_now(page.budget().next_turn(), 6 * MiB);
    ASSERT_TRUE(full);
    const std::size_t descriptors = open_descriptors();
    for (int i = 0; i < reads; ++i) page.call(i, files.paths[0]);
    page.call(reads, "", "other");
    page.call(reads + 1, files.dir / "small");
    EXPECT_EQ(page.reply_to(reads), "j\"done\"");
    auto small = page.reply_to(reads + 1);
    ASSERT_EQ(small.substr(0, 1), "b") << small;
    EXPECT_EQ(page.fetch_all(small), pattern(9, 1024));
    while (page.budget().waiting() < reads) std::this_thread::yield();
    EXPECT_LT(open_descriptors(), descriptors + 100) << "a waiting read keeps no file open";

    full.reset();
    for (int expected = 0; expected < 3; ++expected) {
        auto [id, reply] = page.next_reply();
        EXPECT_EQ(id, expected);
        ASSERT_EQ(reply.substr(0, 1), "b") << reply;
        EXPECT_EQ(page.fetch_all(reply), pattern(0, 5 * MiB));
    }
    page.inner->page_committed();
    for (int i = 3; i < reads; ++i) EXPECT_EQ(page.next_reply().second, "e\"the page that asked is gone\"");
    EXPECT_LE(page.budget().most_held(), 6 * MiB + 1024);
    EXPECT_EQ(page.budget().held(), 0u);
    EXPECT_EQ(page.budget().waiting(), 0u);
}

TEST(ByteAnswers, ASmallReadIsAnsweredWhileTheLargeReadsAskedBeforeItWait) {
    Files files(1);
    test_files::write(files.dir / "small", pattern(9, 64 * 1024));
    Page page(6 * MiB);
    auto full = page.budget().take_now(page.budget().next_turn(), 6 * MiB);
    ASSERT_TRUE(full);
    for (int i = 0; i < 40; ++i) page.call(i, files.paths[0]);
    while (page.budget().waiting() < 40) std::this_thread::yield();
    page.call(40, files.dir / "small");
    auto small = page.reply_to(40);
    ASSERT_EQ(small.substr(0, 1), "b") << small;
    EXPECT_EQ(page.fetch_all(small), pattern(9, 64 * 1024));
    EXPECT_EQ(page.budget().waiting(), 40u);
}

TEST(ByteAnswers, FilesThatGrowBesideOtherReadsWaitForTheirRoomAndAreReadWhole) {
    // Two files of 2 MiB grow to 3.5 MiB while their reads wait, 2 MiB of a
    // 6 MiB budget held elsewhere: each read is let in for 2 MiB and needs
    // 1.5 more than there is. One waits for it keeping its bytes, the other
    // lets go of its own and waits for the whole; neither waits for ever.
    test_files::TempDir dir;
    const std::string paths[] = {dir / "a.stl", dir / "b.stl"};
    for (int i = 0; i < 2; ++i) test_files::write(paths[i], pattern(i, 2 * MiB));
    Page page(6 * MiB);
    auto full = page.budget().take_now(page.budget().next_turn(), 6 * MiB);
    ASSERT_TRUE(full);
    for (int i = 0; i < 2; ++i) page.call(i, paths[i]);
    while (page.budget().waiting() < 2) std::this_thread::yield();
    for (int i = 0; i < 2; ++i) test_files::write(paths[i], pattern(i, 3 * MiB + MiB / 2));
    full->shrink_to(2 * MiB);
    std::set<int> answered;
    for (int n = 0; n < 2; ++n) {
        auto [id, reply] = page.next_reply();
        ASSERT_EQ(reply.substr(0, 1), "b") << "read " << id << ": " << reply;
        EXPECT_EQ(page.fetch_all(reply), pattern(id, 3 * MiB + MiB / 2)) << "read " << id;
        answered.insert(id);
    }
    EXPECT_EQ(answered.size(), 2u);
    EXPECT_LE(page.budget().most_held(), 6 * MiB);
    full.reset();
    EXPECT_EQ(page.budget().held(), 0u);
}

}  // namespace
