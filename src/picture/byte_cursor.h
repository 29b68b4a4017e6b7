// The bounded cursor through which the picture readers read a file's bytes.
#ifndef ZRDCONV_PICTURE_BYTE_CURSOR_H
#define ZRDCONV_PICTURE_BYTE_CURSOR_H

#include <cstddef>
#include <cstdint>

namespace zrdconv::detail {

// Reads little- and big-endian fields from a block of bytes. Every read is
// checked against what is left; reading past the end yields zeros and
// makes ok() false, so a reader can check once after a group of fields.
class ByteCursor {
public:
    ByteCursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool ok() const { return ok_; }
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
        if (position_ >= size_) {
            ok_ = false;
            return 0;
        }
        return data_[position_++];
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
    // The next `count` bytes, or null (and not ok) when fewer are left.
    const std::uint8_t* Take(std::size_t count)
    {
        if (count > left()) {
            ok_ = false;
            return nullptr;
        }
        const std::uint8_t* bytes = data_ + position_;
        position_ += count;
        return bytes;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

}  // namespace zrdconv::detail

#endif
