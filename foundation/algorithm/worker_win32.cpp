// The worker's thread in the Windows programs: a Win32 thread and two
// auto-reset events, one saying a job is there, one that it is done.
#include <windows.h>

#include "foundation/algorithm/worker.h"

namespace algorithm {

struct worker::thread {
    HANDLE go = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE handle = nullptr;
    job run = nullptr;  // nullptr with `go` set: end the thread
    void* context = nullptr;

    static DWORD WINAPI loop(void* self) {
        thread& t = *static_cast<thread*>(self);
        for (;;) {
            WaitForSingleObject(t.go, INFINITE);
            if (t.run == nullptr)
                return 0;
            t.run(t.context);
            SetEvent(t.done);
        }
    }

    thread() {
        if (go != nullptr && done != nullptr)
            handle = CreateThread(nullptr, 0, loop, this, 0, nullptr);
    }
    ~thread() {
        if (handle != nullptr) {
            run = nullptr;
            SetEvent(go);
            WaitForSingleObject(handle, INFINITE);
        }
        close();
    }
    void close() {
        for (HANDLE h : {go, done, handle})
            if (h != nullptr)
                CloseHandle(h);
    }
};

worker::worker() = default;

worker::~worker() {
    wait();
}

bool worker::useful() { return processors() > 1; }

unsigned worker::processors() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 1 ? unsigned(info.dwNumberOfProcessors) : 1u;
}

void worker::start(job run, void* context) {
    if (!thread_)
        thread_ = std::make_unique<thread>();
    if (thread_->handle == nullptr) {
        run(context);  // no thread to be had: the job runs here
        return;
    }
    thread_->run = run;
    thread_->context = context;
    SetEvent(thread_->go);
    busy_ = true;
}

void worker::wait() {
    if (!busy_)
        return;
    WaitForSingleObject(thread_->done, INFINITE);
    busy_ = false;
}

}  // namespace algorithm
