// Work done on a thread of its own while the caller goes on: the history's
// description of a change, made while the new file is written, which takes
// far longer and looks at nothing the description changes.
#pragma once

#include <functional>
#include <thread>

namespace db {

class WorkBeside {
public:
    explicit WorkBeside(std::function<void()> work);
    // Waits for the work, if Finish has not.
    ~WorkBeside();
    WorkBeside(const WorkBeside&) = delete;
    WorkBeside& operator=(const WorkBeside&) = delete;

    // Waits for the work; false when it threw (what it threw is dropped:
    // the caller goes without what the work would have made).
    bool Finish();

private:
    std::function<void()> work_;
    bool failed_ = false;
    std::thread thread_;
};

}  // namespace db
