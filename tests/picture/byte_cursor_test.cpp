// The bounded cursor under the picture readers: where it stops, and why.
#include "picture/byte_cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using zrdconv::detail::ByteCursor;
using zrdconv::detail::ByteStream;

namespace {

// A stream of `bytes`, then either its end (0) or a read error (-1).
class ListStream final : public ByteStream {
public:
    ListStream(std::vector<std::uint8_t> bytes, bool failsAtEnd) : bytes_(std::move(bytes)), failsAtEnd_(failsAtEnd) {}

    std::ptrdiff_t Read(std::uint8_t* out, std::size_t count) override
    {
        if (at_ == bytes_.size() && failsAtEnd_) {
            return -1;
        }
        const std::size_t size = std::min(count, bytes_.size() - at_);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), size, out);
        at_ += size;
        return static_cast<std::ptrdiff_t>(size);
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool failsAtEnd_;
};

// Seeking: to the very end is allowed (nothing is left there), one past it
// is not; in memory and on a stream alike.
TEST(ByteCursorTest, SeeksUpToTheEndAndNoFurther)
{
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
    struct Case {
        std::size_t offset;
        bool ok;
    };
    for (const Case& test : {Case{0, true}, Case{4, true}, Case{5, true}, Case{6, false}}) {
        SCOPED_TRACE(test.offset);
        ByteCursor memory(bytes.data(), bytes.size());
        EXPECT_EQ(memory.Seek(test.offset), test.ok);
        EXPECT_EQ(memory.ok(), test.ok);
        ListStream stream(bytes, false);
        ByteCursor streamed(stream, bytes.size());
        EXPECT_EQ(streamed.Seek(test.offset), test.ok);
        EXPECT_EQ(streamed.ok(), test.ok);
        if (test.ok) {
            EXPECT_EQ(memory.AtEnd(), test.offset == bytes.size());
            EXPECT_EQ(memory.left(), bytes.size() - test.offset);
        }
    }
}

// A stream that ends before the size it was said to have is a short file
// (a reader says "truncated"); only a failed read is a read error.
TEST(ByteCursorTest, AStreamThatEndsEarlyIsShortNotAReadError)
{
    struct Case {
        const char* name;
        bool failsAtEnd;
        ByteCursor::Failure failure;
    };
    const Case cases[] = {
        {"ends early", false, ByteCursor::Failure::kNone},
        {"fails to read", true, ByteCursor::Failure::kReadError},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ListStream stream({7, 8, 9}, test.failsAtEnd);
        ByteCursor cursor(stream, 10);  // said to be 10 bytes long
        EXPECT_EQ(cursor.U8(), 7);
        EXPECT_EQ(cursor.Take(5), nullptr);
        EXPECT_FALSE(cursor.ok());
        EXPECT_EQ(cursor.failure(), test.failure);
    }
}

}  // namespace
