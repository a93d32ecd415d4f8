#include <chrono>
#include <system_error>
#include <thread>

#include <sys/prctl.h>

#include "core.hpp"

namespace webhost {

struct Pool::Shared {
    std::mutex mutex;  // guards everything below
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    // starting: threads made but not yet at their first task.
    std::size_t threads = 0, idle = 0, starting = 0, max_threads;
    const char* name;

    // Whether a queued task has no thread that will take it; under the lock.
    // An idle thread that was woken keeps counting as idle until it takes its
    // task, so only queued tasks beyond the idle and starting threads count.
    bool short_of_threads() const { return tasks.size() > idle + starting && threads < max_threads; }
};

// A thread idle this long leaves; the next burst of work starts new ones.
constexpr auto idle_lifetime = std::chrono::seconds(10);

namespace {

void work(const std::shared_ptr<Pool::Shared>& s);

// Starts a thread, counted as starting, under the lock; false when the
// system has none to give, the count left as it was.
bool start_thread(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Pool::Shared>& s) {
    ++s->threads;
    ++s->starting;
    lock.unlock();
    bool started = true;
    try {
        std::thread([s] { work(s); }).detach();
    } catch (const std::system_error&) {
        started = false;
    }
    lock.lock();
    if (!started) {
        --s->threads;
        --s->starting;
    }
    return started;
}

void work(const std::shared_ptr<Pool::Shared>& s) {
    prctl(PR_SET_NAME, s->name, 0, 0, 0);
    std::unique_lock lock(s->mutex);
    --s->starting;
    // Threads start one another: a burst of calls costs the thread that posts
    // them (the event loop) one thread start, not one per call, and it goes
    // on answering while the pool grows.
    if (s->short_of_threads()) start_thread(lock, s);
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
}

}  // namespace

Pool::Pool(std::size_t max_threads, const char* thread_name) : shared_(std::make_shared<Shared>()) {
    shared_->max_threads = max_threads;
    shared_->name = thread_name;
}

void Pool::post(std::function<void()> task) {
    std::unique_lock lock(shared_->mutex);
    shared_->tasks.push_back(std::move(task));
    // A thread on its way starts the next one itself, should the tasks still
    // want it then.
    if (shared_->starting == 0 && shared_->short_of_threads()) {
        if (!start_thread(lock, shared_) && shared_->threads == 0) {
            shared_->tasks.pop_back();
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "no thread for the task");
        }
    }
    lock.unlock();
    shared_->wake.notify_one();
}

}  // namespace webhost
