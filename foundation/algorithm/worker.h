// algorithm::worker: one helper thread for a decoder that splits its work
// in two, running one job at a time beside the caller's thread (the
// Quorvel decoder sorts a pair of blocks back while it decodes the next;
// the Quorvel encoder keeps one per processor, each sorting a block).
//
// The thread is made at the first job and ends with the worker. A job is a
// plain function over memory that nothing else touches while it runs: it
// must not throw, and it reaches no stream, file or window. start() hands a
// job over, wait() returns once it has finished; both are barriers, so what
// the job wrote is seen after wait(). Where no thread can be made, start()
// runs the job itself. A platform seam: Win32 threads in the
// stubs (their runtime has no POSIX threads), the standard library's on the
// host.
#pragma once

#include <memory>

namespace algorithm {

class worker {
public:
    using job = void (*)(void* context) noexcept;

    worker();
    ~worker();  // waits for a job still running
    worker(const worker&) = delete;
    worker& operator=(const worker&) = delete;

    // Whether a second thread would run beside this one: more than one
    // processor. One-processor machines keep decoding on one thread.
    static bool useful();
    // How many processors the machine has (at least 1).
    static unsigned processors();

    void start(job run, void* context);
    void wait();
    bool busy() const { return busy_; }

private:
    struct thread;
    std::unique_ptr<thread> thread_;
    bool busy_ = false;
};

}  // namespace algorithm
