#include "database/store/read_beside.h"

#include <utility>

namespace db {

ReadBeside::ReadBeside(Work work) : work_(std::move(work)), thread_([this] { Run(); }) {}

ReadBeside::~ReadBeside() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    told_.notify_one();
    thread_.join();
}

// The thread is woken for a megabyte at a time, not for each chunk: each
// wake-up is a system call on the reading thread.
void ReadBeside::Filled(const char* data, std::size_t filled) {
    bool wake;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        data_ = data;
        filled_ = filled;
        wake = idle_ && filled_ - done_ >= kWakeFor;
    }
    if (wake) told_.notify_one();
}

void ReadBeside::Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    draining_ = true;
    told_.notify_one();
    doneAll_.wait(lock, [this] { return done_ == filled_; });
    draining_ = false;
}

void ReadBeside::Finish() {
    Drain();
    const std::lock_guard<std::mutex> lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
}

// The bytes told are worked on outside the lock, so that the reader can
// tell more meanwhile; they stay where they are until Drain has seen them
// done. After a failure the bytes are only counted as done.
void ReadBeside::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        idle_ = true;
        told_.wait(lock, [this] {
            return stop_ || filled_ - done_ >= kWakeFor || (draining_ && done_ < filled_);
        });
        idle_ = false;
        if (done_ == filled_) return;  // stopped, with nothing left
        const char* const data = data_;
        const std::size_t from = done_;
        const std::size_t to = filled_;
        if (!failure_ && !stop_) {
            lock.unlock();
            std::exception_ptr failure;
            try {
                work_(data, from, to);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            failure_ = failure;
        }
        done_ = to;
        if (done_ == filled_) doneAll_.notify_all();
    }
}

}  // namespace db
