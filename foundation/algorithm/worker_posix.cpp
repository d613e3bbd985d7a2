// The worker's thread on the host: the standard library's thread, mutex
// and condition variable.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "foundation/algorithm/worker.h"

namespace algorithm {

// The caller and the runner share this state. start() sets run under the lock, and loop() takes
// the job and runs it with the lock released. loop() then clears run and sets done, and wait()
// sleeps until done is set.
struct worker::thread {
    std::mutex lock;
    std::condition_variable changed;
    job run = nullptr;
    void* context = nullptr;
    bool done = false;
    bool stop = false;
    // It is declared last, so the thread starts only after the lock, condition variable and flags
    // that it reads at once are built.
    std::thread runner{[this] { loop(); }};

    void loop() {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            changed.wait(held, [this] { return stop || run != nullptr; });
            // Stop alone ends the loop, and a job handed over before the stop still runs first.
            if (run == nullptr)
                return;
            const job next = run;
            held.unlock();
            next(context);
            held.lock();
            run = nullptr;
            done = true;
            changed.notify_all();
        }
    }
};

worker::worker() = default;

worker::~worker() {
    if (!thread_)
        return;
    wait();
    {
        std::lock_guard<std::mutex> held(thread_->lock);
        thread_->stop = true;
    }
    thread_->changed.notify_all();
    thread_->runner.join();
}

bool worker::useful() { return processors() > 1; }

unsigned worker::processors() { return std::max(std::thread::hardware_concurrency(), 1u); }

void worker::start(job run, void* context) {
    if (!thread_) {
        try {
            thread_ = std::make_unique<thread>();
        } catch (const std::system_error&) {
            run(context);  // no thread to be had: the job runs here
            return;
        }
    }
    {
        std::lock_guard<std::mutex> held(thread_->lock);
        thread_->run = run;
        thread_->context = context;
        // It is cleared here so that wait() does not take the previous job's completion for this
        // one.
        thread_->done = false;
    }
    thread_->changed.notify_all();
    // It stays false on the inline path above, so wait() then returns at once.
    busy_ = true;
}

void worker::wait() {
    if (!busy_)
        return;
    std::unique_lock<std::mutex> held(thread_->lock);
    thread_->changed.wait(held, [this] { return thread_->done; });
    busy_ = false;
}

}  // namespace algorithm
