#include <chrono>
#include <thread>

#include <sys/prctl.h>

#include "internal.hpp"

namespace webhost {

struct Pool::Shared {
    std::mutex mutex;  // guards everything below
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::size_t threads = 0, idle = 0, max_threads;
    bool keep_idle;
    const char* name;
};

Pool::Pool(std::size_t max_threads, bool keep_idle, const char* thread_name) : shared_(std::make_shared<Shared>()) {
    shared_->max_threads = max_threads;
    shared_->keep_idle = keep_idle;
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
                bool woke = s->keep_idle
                                ? (s->wake.wait(lock, [&] { return !s->tasks.empty(); }), true)
                                : s->wake.wait_for(lock, std::chrono::seconds(10), [&] { return !s->tasks.empty(); });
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
