// The hash of a change's read, taken on a thread of its own while the
// reading thread checks the form and makes the records: hashing a large
// file costs about as much as one of those passes, and the program's
// changes otherwise keep one processor busy while the others idle.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "database/store/content_hash.h"

namespace db {

class HashBeside {
public:
    HashBeside();
    ~HashBeside();
    HashBeside(const HashBeside&) = delete;
    HashBeside& operator=(const HashBeside&) = delete;

    // data[0, filled) is read: the bytes not yet hashed are hashed next.
    // `data` may differ from the last call only after Drain.
    void Filled(const char* data, std::size_t filled);
    // Returns once every byte told is hashed: the buffer may move or go.
    void Drain();
    // The state of every byte told.
    ContentState Finish();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable told_;
    std::condition_variable hashedAll_;
    const char* data_ = nullptr;
    std::size_t filled_ = 0;
    std::size_t hashed_ = 0;
    bool stop_ = false;
    bool idle_ = false;      // the thread waits to be told
    bool draining_ = false;  // someone waits for all to be hashed
    static constexpr std::size_t kWakeFor = 1024 * 1024;
    // Fed by the thread alone, read by the others once it has hashed all.
    ContentHasher hasher_;
    std::thread thread_;
};

}  // namespace db
