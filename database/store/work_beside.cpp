/*
 * Runs one callable on a new thread, joined by Finish or else by the destructor.
 */
#include "database/store/work_beside.h"

#include <utility>

namespace db {

WorkBeside::WorkBeside(std::function<void()> work)
    : work_(std::move(work)), thread_([this] {
          try {
              work_();
          } catch (...) {
              failed_ = true;
          }
      }) {}

WorkBeside::~WorkBeside() {
    if (thread_.joinable()) thread_.join();
}

bool WorkBeside::Finish() {
    if (thread_.joinable()) thread_.join();
    // Read only after the join, so failed_ needs no lock.
    return !failed_;
}

}  // namespace db
