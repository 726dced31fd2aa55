// The thread beside a read: every byte told is worked on once and in order,
// also across a buffer that moves; what the work throws comes out of
// Finish; a read that stops leaves no thread waiting.
#include "database/store/read_beside.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(ReadBeside, EveryByteOnceInOrderAcrossAMovingBuffer) {
    const std::string bytes = [] {
        std::string b;
        for (int i = 0; b.size() < (5u << 20); ++i) b += std::to_string(i) + ",";
        return b;
    }();
    std::string seen;
    std::size_t frontsOk = 0, batches = 0;
    {
        db::ReadBeside beside([&](const char* data, std::size_t from, std::size_t to) {
            // The bytes before the batch are there too, where they were read.
            frontsOk += std::string_view(data, from) == std::string_view(bytes).substr(0, from);
            ++batches;
            seen.append(data + from, to - from);
        });
        std::string buffer;
        for (std::size_t at = 0; at < bytes.size(); at += 100000) {
            const std::size_t to = std::min(bytes.size(), at + 100000);
            if (to > buffer.capacity()) {
                // As a reader's buffer moves: drained first, then a new place.
                beside.Drain();
                std::string moved;
                moved.reserve(to + (1u << 20));
                moved = buffer;
                buffer.swap(moved);
            }
            buffer.append(bytes, at, to - at);
            beside.Filled(buffer.data(), buffer.size());
        }
        beside.Finish();
    }
    EXPECT_EQ(seen, bytes);
    EXPECT_EQ(frontsOk, batches);
}

TEST(ReadBeside, WhatTheWorkThrowsComesOutOfFinish) {
    const std::string bytes(3u << 20, 'x');
    std::size_t worked = 0;
    db::ReadBeside beside([&](const char*, std::size_t from, std::size_t to) {
        if (from > 0) throw std::runtime_error("no room");
        worked += to - from;
    });
    for (std::size_t filled = 256 * 1024; filled <= bytes.size(); filled += 256 * 1024) {
        beside.Filled(bytes.data(), filled);
        if (filled == (1u << 20)) beside.Drain();
    }
    EXPECT_THROW(beside.Finish(), std::runtime_error);
    EXPECT_EQ(worked, 1u << 20);
    // Once failed, the bytes told later are not worked on.
    beside.Filled(bytes.data(), bytes.size());
    EXPECT_THROW(beside.Finish(), std::runtime_error);
    EXPECT_EQ(worked, 1u << 20);
}

TEST(ReadBeside, AReadThatStopsLeavesNoThreadWaiting) {
    const std::string bytes(4u << 20, 'x');
    for (std::size_t told : {std::size_t{0}, std::size_t{1000}, bytes.size()}) {
        db::ReadBeside beside([](const char*, std::size_t, std::size_t) {});
        if (told != 0) beside.Filled(bytes.data(), told);
    }
}

}  // namespace
