#include "database/store/hash_beside.h"

#include <string_view>

namespace db {

HashBeside::HashBeside() : thread_([this] { Run(); }) {}

HashBeside::~HashBeside() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    told_.notify_one();
    thread_.join();
}

// The thread is woken for a megabyte at a time, not for each chunk: each
// wake-up is a system call on the reading thread.
void HashBeside::Filled(const char* data, std::size_t filled) {
    bool wake;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        data_ = data;
        filled_ = filled;
        wake = idle_ && filled_ - hashed_ >= kWakeFor;
    }
    if (wake) told_.notify_one();
}

void HashBeside::Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    draining_ = true;
    told_.notify_one();
    hashedAll_.wait(lock, [this] { return hashed_ == filled_; });
    draining_ = false;
}

ContentState HashBeside::Finish() {
    Drain();
    const std::lock_guard<std::mutex> lock(mutex_);
    return hasher_.Finish();
}

// The bytes told are hashed outside the lock, so that the reader can tell
// more meanwhile; they stay where they are until Drain has seen them done.
void HashBeside::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        idle_ = true;
        told_.wait(lock, [this] {
            return stop_ || filled_ - hashed_ >= kWakeFor || (draining_ && hashed_ < filled_);
        });
        idle_ = false;
        if (hashed_ == filled_) return;  // stopped, with nothing left
        const char* const data = data_;
        const std::size_t from = hashed_;
        const std::size_t to = filled_;
        lock.unlock();
        hasher_.Feed(std::string_view(data + from, to - from));
        lock.lock();
        hashed_ = to;
        if (hashed_ == filled_) hashedAll_.notify_all();
    }
}

}  // namespace db
