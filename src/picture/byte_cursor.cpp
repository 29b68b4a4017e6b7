#include "picture/byte_cursor.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace zrdconv::detail {

namespace {

// A stream is read a window of at least this much at a time.
constexpr std::size_t kWindow = std::size_t{64} * 1024;

}  // namespace

bool ByteCursor::Fill(std::size_t count)
{
    if (stream_ == nullptr) {
        return false;  // a block in memory holds all it has
    }
    if (failure_ != Failure::kNone) {
        return false;  // a stream that failed once is read no further
    }
    if (position_ < start_) {
        failure_ = Failure::kBackwards;
        return false;
    }
    // The held bytes from position_ on move to the window's start; those
    // between the window's end and position_ are read and dropped.
    const std::size_t end = start_ + filled_;  // how far the stream has been read
    const std::size_t kept = position_ < end ? end - position_ : 0;
    const std::size_t wanted = std::max(count, kWindow);
    if (capacity_ < wanted) {
        std::unique_ptr<std::uint8_t[]> larger(new (std::nothrow) std::uint8_t[wanted]);
        if (!larger) {
            failure_ = Failure::kNoMemory;
            return false;
        }
        if (kept > 0) {
            std::memcpy(larger.get(), window_ + (position_ - start_), kept);
        }
        buffer_ = std::move(larger);
        capacity_ = wanted;
    } else if (kept > 0) {
        std::memmove(buffer_.get(), window_ + (position_ - start_), kept);
    }
    window_ = buffer_.get();
    start_ = std::min(position_, end);
    filled_ = kept;
    const auto read = [this](std::size_t at, std::size_t most) {
        const std::ptrdiff_t got = stream_->Read(buffer_.get() + at, most);
        if (got < 0) {
            failure_ = Failure::kReadError;
        }
        return got;  // 0: the file ended before its size
    };
    while (start_ < position_) {
        const std::ptrdiff_t got = read(0, std::min(capacity_, position_ - start_));
        if (got <= 0) {
            return false;
        }
        start_ += static_cast<std::size_t>(got);
    }
    while (filled_ < count) {
        const std::ptrdiff_t got = read(filled_, std::min(capacity_ - filled_, size_ - (start_ + filled_)));
        if (got <= 0) {
            return false;
        }
        filled_ += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace zrdconv::detail
