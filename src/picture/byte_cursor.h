// The bounded cursor through which the picture readers read a file's bytes:
// from a block in memory, or from a stream read a window at a time, so that
// a reader that needs only rows holds a row, never the file.
#ifndef ZRDCONV_PICTURE_BYTE_CURSOR_H
#define ZRDCONV_PICTURE_BYTE_CURSOR_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zrdconv::detail {

// Where a streamed cursor's bytes come from, in order.
class ByteStream {
public:
    // Reads up to `count` bytes into `out`: how many (fewer only at the
    // end), or -1 on a read error.
    virtual std::ptrdiff_t Read(std::uint8_t* out, std::size_t count) = 0;

protected:
    ~ByteStream() = default;
};

// Reads little- and big-endian fields from a file of known size. Every
// read is checked against what is left; reading past the end yields zeros
// and makes ok() false, so a reader can check once after a group of
// fields. A streamed cursor goes forward only: it may step back within the
// bytes it holds (the last few), never further.
class ByteCursor {
public:
    // Why a cursor stopped, besides the file's end.
    enum class Failure { kNone, kReadError, kNoMemory, kBackwards };

    ByteCursor(const std::uint8_t* data, std::size_t size) : window_(data), filled_(size), size_(size) {}
    ByteCursor(ByteStream& stream, std::size_t size) : size_(size), stream_(&stream) {}

    ByteCursor(const ByteCursor&) = delete;
    ByteCursor& operator=(const ByteCursor&) = delete;

    bool ok() const { return ok_; }
    Failure failure() const { return failure_; }
    std::size_t size() const { return size_; }
    std::size_t position() const { return position_; }
    std::size_t left() const { return size_ - position_; }
    bool AtEnd() const { return position_ == size_; }

    // Moves to `offset` from the start; false (and not ok) beyond the end.
    bool Seek(std::size_t offset)
    {
        if (offset > size_) {
            ok_ = false;
            return false;
        }
        position_ = offset;
        return true;
    }
    bool Skip(std::size_t count) { return count <= left() ? Seek(position_ + count) : (ok_ = false); }

    std::uint8_t U8()
    {
        // position_ below start_ wraps around to a large number here.
        if (position_ - start_ < filled_) {
            return window_[position_++ - start_];
        }
        const std::uint8_t* byte = Take(1);
        return byte != nullptr ? *byte : 0;
    }
    std::uint16_t Le16()
    {
        const unsigned low = U8();
        return static_cast<std::uint16_t>(low | static_cast<unsigned>(U8()) << 8);
    }
    std::uint32_t Le32()
    {
        const std::uint32_t low = Le16();
        return low | static_cast<std::uint32_t>(Le16()) << 16;
    }
    std::uint16_t Be16()
    {
        const unsigned high = U8();
        return static_cast<std::uint16_t>(high << 8 | U8());
    }

    // The next `count` bytes, or null (and not ok) when fewer are left or
    // cannot be had. They stay valid until the next read of any kind.
    const std::uint8_t* Take(std::size_t count)
    {
        const std::uint8_t* bytes = Peek(count);
        if (bytes != nullptr) {
            position_ += count;
        }
        return bytes;
    }

    // The next `count` bytes without moving past them, or null (and not
    // ok) as for Take.
    const std::uint8_t* Peek(std::size_t count)
    {
        if (count > left() || (!Holds(count) && !Fill(count))) {
            ok_ = false;
            return nullptr;
        }
        return window_ + (position_ - start_);
    }

private:
    bool Holds(std::size_t count) const
    {
        return position_ >= start_ && position_ - start_ <= filled_ && filled_ - (position_ - start_) >= count;
    }

    // Makes the stream's bytes [position_, position_ + count) held.
    bool Fill(std::size_t count);

    const std::uint8_t* window_ = nullptr;  // bytes [start_, start_ + filled_) of the file
    std::size_t start_ = 0;
    std::size_t filled_ = 0;
    std::size_t size_;
    std::size_t position_ = 0;
    ByteStream* stream_ = nullptr;           // null for a block in memory
    std::unique_ptr<std::uint8_t[]> buffer_;  // a stream's window
    std::size_t capacity_ = 0;
    bool ok_ = true;
    Failure failure_ = Failure::kNone;
};

}  // namespace zrdconv::detail

#endif
