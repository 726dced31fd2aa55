#include "database/store/content_hash.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace db {

namespace {

constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kP2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kP3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kP4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kP5 = 0x27D4EB2F165667C5ULL;

// The content is hashed as it lies in memory; the hash is only ever
// compared within one run of the program, so byte order does not matter.
std::uint64_t Load64(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::uint32_t Load32(const unsigned char* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::uint64_t Round(std::uint64_t lane, std::uint64_t input) {
    lane += input * kP2;
    lane = std::rotl(lane, 31);
    return lane * kP1;
}

std::uint64_t Merge(std::uint64_t hash, std::uint64_t lane) {
    hash ^= Round(0, lane);
    return hash * kP1 + kP4;
}

}  // namespace

ContentHasher::ContentHasher() : lanes_{kP1 + kP2, kP2, 0, 0 - kP1}, pending_{} {}

void ContentHasher::Stripe(const unsigned char* bytes) {
    for (int i = 0; i < 4; ++i) lanes_[i] = Round(lanes_[i], Load64(bytes + 8 * i));
}

void ContentHasher::Feed(std::string_view piece) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
    std::size_t left = piece.size();
    size_ += left;
    if (pendingSize_ != 0) {
        const std::size_t taken = std::min(left, kStripe - pendingSize_);
        std::memcpy(pending_ + pendingSize_, bytes, taken);
        pendingSize_ += taken;
        bytes += taken;
        left -= taken;
        if (pendingSize_ < kStripe) return;
        Stripe(pending_);
        pendingSize_ = 0;
    }
    for (; left >= kStripe; bytes += kStripe, left -= kStripe) Stripe(bytes);
    if (left != 0) std::memcpy(pending_, bytes, left);
    pendingSize_ = left;
}

ContentState ContentHasher::Finish() const {
    std::uint64_t hash;
    if (size_ >= kStripe) {
        hash = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12) +
               std::rotl(lanes_[3], 18);
        for (std::uint64_t lane : lanes_) hash = Merge(hash, lane);
    } else {
        hash = kP5;
    }
    hash += size_;
    const unsigned char* rest = pending_;
    std::size_t left = pendingSize_;
    for (; left >= 8; rest += 8, left -= 8) {
        hash ^= Round(0, Load64(rest));
        hash = std::rotl(hash, 27) * kP1 + kP4;
    }
    if (left >= 4) {
        hash ^= Load32(rest) * kP1;
        hash = std::rotl(hash, 23) * kP2 + kP3;
        rest += 4;
        left -= 4;
    }
    for (; left != 0; ++rest, --left) {
        hash ^= *rest * kP5;
        hash = std::rotl(hash, 11) * kP1;
    }
    hash ^= hash >> 33;
    hash *= kP2;
    hash ^= hash >> 29;
    hash *= kP3;
    hash ^= hash >> 32;
    return {size_, hash};
}

ContentState StateOf(std::string_view bytes) {
    ContentHasher hasher;
    hasher.Feed(bytes);
    return hasher.Finish();
}

}  // namespace db
