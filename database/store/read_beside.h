// Work on a change's read done on a thread of its own while the reading
// thread goes on: the reading thread copies the file in and checks its
// form, one thread beside it hashes the bytes and another makes the
// records. Each of those passes costs about as much as the copy, and the
// program's changes otherwise keep one processor busy while the others
// idle.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace db {

class ReadBeside {
public:
    // `work(data, from, to)` is done on the thread for the bytes
    // data[from, to) in turn, each byte once and in order; data[0, from)
    // are there too.
    using Work = std::function<void(const char* data, std::size_t from, std::size_t to)>;
    explicit ReadBeside(Work work);
    ~ReadBeside();
    ReadBeside(const ReadBeside&) = delete;
    ReadBeside& operator=(const ReadBeside&) = delete;

    // data[0, filled) is read: the bytes not yet worked on are next.
    // `data` may differ from the last call only after Drain.
    void Filled(const char* data, std::size_t filled);
    // Returns once every byte told is worked on: the buffer may move or go.
    void Drain();
    // Drains, then throws what the work threw, if it did: the work stops
    // at its first exception, the bytes after it left alone.
    void Finish();

private:
    void Run();

    Work work_;
    std::mutex mutex_;
    std::condition_variable told_;
    std::condition_variable doneAll_;
    const char* data_ = nullptr;
    std::size_t filled_ = 0;
    std::size_t done_ = 0;
    bool stop_ = false;
    bool idle_ = false;      // the thread waits to be told
    bool draining_ = false;  // someone waits for all to be done
    std::exception_ptr failure_;
    static constexpr std::size_t kWakeFor = 1024 * 1024;
    std::thread thread_;
};

}  // namespace db
