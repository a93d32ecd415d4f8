#include <chrono>
#include <thread>

#include <sys/prctl.h>

#include "core.hpp"

namespace webhost {

struct Pool::Shared {
    std::mutex mutex;  // guards everything below
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::size_t threads = 0, idle = 0, max_threads;
    const char* name;
};

// A thread idle this long leaves; the next burst of work starts new ones.
constexpr auto idle_lifetime = std::chrono::seconds(10);

Pool::Pool(std::size_t max_threads, const char* thread_name) : shared_(std::make_shared<Shared>()) {
    shared_->max_threads = max_threads;
    shared_->name = thread_name;
}

void Pool::post(std::function<void()> task) {
    std::unique_lock lock(shared_->mutex);
    shared_->tasks.push_back(std::move(task));
    // An idle thread that was woken keeps counting as idle until it takes its
    // task, so only queued tasks beyond the idle threads need a new thread.
    if (shared_->tasks.size() > shared_->idle && shared_->threads < shared_->max_threads) {
        ++shared_->threads;
        auto s = shared_;
        lock.unlock();
        std::thread([s] {
            prctl(PR_SET_NAME, s->name, 0, 0, 0);
            std::unique_lock lock(s->mutex);
            for (;;) {
                ++s->idle;
                bool woke = s->wake.wait_for(lock, idle_lifetime, [&] { return !s->tasks.empty(); });
                --s->idle;
                if (!woke) break;
                auto next = std::move(s->tasks.front());
                s->tasks.pop_front();
                lock.unlock();
                try {
                    next();
                } catch (...) {
                    // A task answers its own failures; anything left is dropped
                    // here rather than ending the process.
                }
                lock.lock();
            }
            --s->threads;
        }).detach();
        return;
    }
    lock.unlock();
    shared_->wake.notify_one();
}

}  // namespace webhost
