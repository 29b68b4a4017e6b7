/*
 * Decodes binary and plain PGM and PPM pictures from a ByteCursor into a rows object, a sample at
 * a time. Numbers reads the decimal fields of the header and of a plain raster, skipping white
 * space and '#' comments. Decode checks the kind and reads width and height, then has the rows
 * object check the size before maxval is read. It then writes each pixel as a Gray or Color value
 * and closes a line with Done once the next line begins.
 */
#include "picture/pnm_reader.h"

#include "picture/byte_cursor.h"
#include "picture/gray_rows.h"
#include "picture/picture_rules.h"

namespace zrdconv::detail {

namespace {

bool IsSpace(std::uint8_t byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f'; }

// The decimal numbers of the header and of a plain raster.
class Numbers {
public:
    explicit Numbers(ByteCursor& in) : in_(in) {}

    enum Result { kNumber, kEnd, kBad };

    // The next number, after white space and comments; numbers above
    // 2^31 - 1 are bad.
    Result Next(std::uint32_t& number)
    {
        SkipSpace();
        // End of input before any digit gives kEnd, not kBad, so callers report a cut-short file
        // as truncated rather than corrupt.
        if (in_.AtEnd()) {
            return kEnd;
        }
        number = 0;
        int digits = 0;
        while (!in_.AtEnd()) {
            const std::size_t at = in_.position();
            const std::uint8_t byte = in_.U8();
            // A non-digit ends the number and is put back by seeking to its position, so the next
            // skip, or the binary raster's single white space, sees it.
            if (byte < '0' || byte > '9') {
                (void)in_.Seek(at);
                break;
            }
            number = number * 10 + (byte - '0');
            if (++digits > 10 || number > 0x7FFFFFFFu) {
                return kBad;
            }
        }
        if (digits == 0) {
            return kBad;
        }
        return kNumber;
    }

private:
    void SkipSpace()
    {
        while (!in_.AtEnd()) {
            const std::size_t at = in_.position();
            const std::uint8_t byte = in_.U8();
            // A comment runs through its newline; one that reaches the end of input simply ends
            // the skip.
            if (byte == '#') {
                while (!in_.AtEnd() && in_.U8() != '\n') {
                }
            } else if (!IsSpace(byte)) {
                (void)in_.Seek(at);
                return;
            }
        }
    }

    ByteCursor& in_;
};

template <class Rows>
PictureStatus Decode(ByteCursor& in, Rows& rows)
{
    // The format check already saw the 'P'; the next byte picks gray or colour, and text or
    // binary.
    in.Skip(1);  // 'P'
    const std::uint8_t kind = in.U8();
    if (kind != '2' && kind != '3' && kind != '5' && kind != '6') {
        return Corrupt("unsupported PNM type (only PGM and PPM)");
    }
    const bool plain = kind == '2' || kind == '3';
    const unsigned channels = kind == '3' || kind == '6' ? 3 : 1;

    Numbers numbers(in);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t maxval = 0;
    const Numbers::Result widthRead = numbers.Next(width);
    // Height is read only when width was a number, so the first failure decides the message.
    const Numbers::Result heightRead = widthRead == Numbers::kNumber ? numbers.Next(height) : widthRead;
    if (heightRead != Numbers::kNumber) {
        return Corrupt(heightRead == Numbers::kEnd ? "truncated" : "corrupt header");
    }
    if (width == 0 || height == 0) {
        return Corrupt(width == 0 ? "zero width" : "zero height");
    }
    // The size is checked as soon as width and height are known, before maxval, so a picture of
    // the wrong size is reported as such even when the rest of its header is bad.
    const PictureStatus begun = rows.Begin(width, height);
    if (begun.result != PictureResult::kOk) {
        return begun;
    }
    const Numbers::Result maxvalRead = numbers.Next(maxval);
    if (maxvalRead != Numbers::kNumber) {
        return Corrupt(maxvalRead == Numbers::kEnd ? "truncated" : "corrupt header");
    }
    if (maxval == 0 || maxval > 65535) {
        return Corrupt("maxval outside 1-65535");
    }

    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    const std::size_t sampleBytes = maxval > 255 ? 2 : 1;
    if (!plain) {
        // Exactly one white space character ends the header.
        if (!IsSpace(in.U8())) {
            return Corrupt(in.ok() ? "corrupt header" : "truncated");
        }
        // For example, a 640 by 480 P6 with maxval 65535 needs 640 * 480 * 3 * 2 = 1843200 bytes
        // after the header.
        if (in.left() < pixels * channels * sampleBytes) {
            return Corrupt("truncated");
        }
    }
    typename Rows::Sample* out = nullptr;
    // out stays null until the first pixel, where pixel % width is 0 and Line sets it; after that,
    // each pixel advances it by the rows object's Step.
    for (std::size_t pixel = 0; pixel < pixels; ++pixel, out += rows.Step()) {
        if (pixel % width == 0) {
            // A stream that ended before its size (a file cut short while
            // it is read) stops here, not after reading zeros to the end.
            if (!in.ok()) {
                return Corrupt("truncated");
            }
            // A line is closed only when the next one begins; the last line is closed after the
            // loop.
            if (pixel != 0) {
                rows.Done(static_cast<std::ptrdiff_t>(pixel / width - 1));
            }
            out = rows.Line(static_cast<std::ptrdiff_t>(pixel / width));
        }
        std::uint32_t rgb[3] = {0, 0, 0};
        for (unsigned channel = 0; channel < channels; ++channel) {
            std::uint32_t sample = 0;
            if (plain) {
                const Numbers::Result read = numbers.Next(sample);
                if (read != Numbers::kNumber) {
                    return Corrupt(read == Numbers::kEnd ? "truncated" : "corrupt sample");
                }
            } else {
                sample = sampleBytes == 2 ? in.Be16() : in.U8();
            }
            // Plain and binary samples are both checked, so Gray and Color never get a value above
            // their maximum.
            if (sample > maxval) {
                return Corrupt("sample above maxval");
            }
            rgb[channel] = sample;
        }
        *out = channels == 1 ? Rows::Gray(rgb[0], maxval) : Rows::Color(rgb[0], rgb[1], rgb[2], maxval);
    }
    rows.Done(static_cast<std::ptrdiff_t>(height - 1));
    return PictureStatus{};
}

}  // namespace

PictureStatus DecodePnm(const std::uint8_t* data, std::size_t size, const GrayTarget& target)
{
    ByteCursor in(data, size);
    TargetRows rows(target);
    return Decode(in, rows);
}

PictureStatus FitPnm(ByteCursor& in, FitSizes sizes, CellSums& sums)
{
    FitRows<WideGrays> rows(sums, sizes);
    return Decode(in, rows);
}

}  // namespace zrdconv::detail
