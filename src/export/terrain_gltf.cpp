#include <zrdconv/terrain_model.h>

#include <algorithm>
#include <cstring>

#include <zrdconv/terrain_view.h>

#include "export/model_shape.h"

namespace zrdconv {

namespace {

using detail::ModelPoint;

// An sRGB byte as glTF's linear light, a 16-bit fraction:
// round(65535 * ((c / 255 + 0.055) / 1.055)^2.4), or c / 255 / 12.92 for
// c / 255 <= 0.04045. A table rather than pow(), whose last bits may differ
// from one C library to another.
constexpr std::uint16_t kLinear[256] = {
    0, 20, 40, 60, 80, 99, 119, 139, 159, 179, 199, 219,
    241, 264, 288, 313, 340, 367, 396, 427, 458, 491, 526, 562,
    599, 637, 677, 718, 761, 805, 851, 898, 947, 997, 1048, 1101,
    1156, 1212, 1270, 1330, 1391, 1453, 1517, 1583, 1651, 1720, 1790, 1863,
    1937, 2013, 2090, 2170, 2250, 2333, 2418, 2504, 2592, 2681, 2773, 2866,
    2961, 3058, 3157, 3258, 3360, 3464, 3570, 3678, 3788, 3900, 4014, 4129,
    4247, 4366, 4488, 4611, 4736, 4864, 4993, 5124, 5257, 5392, 5530, 5669,
    5810, 5953, 6099, 6246, 6395, 6547, 6700, 6856, 7014, 7174, 7335, 7500,
    7666, 7834, 8004, 8177, 8352, 8528, 8708, 8889, 9072, 9258, 9445, 9635,
    9828, 10022, 10219, 10417, 10619, 10822, 11028, 11235, 11446, 11658, 11873, 12090,
    12309, 12530, 12754, 12980, 13209, 13440, 13673, 13909, 14146, 14387, 14629, 14874,
    15122, 15371, 15623, 15878, 16135, 16394, 16656, 16920, 17187, 17456, 17727, 18001,
    18277, 18556, 18837, 19121, 19407, 19696, 19987, 20281, 20577, 20876, 21177, 21481,
    21787, 22096, 22407, 22721, 23038, 23357, 23678, 24002, 24329, 24658, 24990, 25325,
    25662, 26001, 26344, 26688, 27036, 27386, 27739, 28094, 28452, 28813, 29176, 29542,
    29911, 30282, 30656, 31033, 31412, 31794, 32179, 32567, 32957, 33350, 33745, 34143,
    34544, 34948, 35355, 35764, 36176, 36591, 37008, 37429, 37852, 38278, 38706, 39138,
    39572, 40009, 40449, 40891, 41337, 41785, 42236, 42690, 43147, 43606, 44069, 44534,
    45002, 45473, 45947, 46423, 46903, 47385, 47871, 48359, 48850, 49344, 49841, 50341,
    50844, 51349, 51858, 52369, 52884, 53401, 53921, 54445, 54971, 55500, 56032, 56567,
    57105, 57646, 58190, 58737, 59287, 59840, 60396, 60955, 61517, 62082, 62650, 63221,
    63795, 64372, 64952, 65535,
};

// The base and the walls' feet: earth, as in a cut through the land.
constexpr Rgb kEarth{124, 98, 72};

// The sea's colour in linear light (the 3D view's, 0.16, 0.42, 0.86 in sRGB)
// and its opacity, as JSON text.
constexpr char kSeaColour[] = "[0.022,0.1473,0.7106,0.62]";

// In micrometres, so that the sea's gap under its level (a fiftieth of a
// level, as in the 3D view: the land at the sea's level stays above it)
// is whole too.
constexpr std::int64_t kMicrometresATenth = 100;

// Positions are metres: micrometres / 10^6, each converted once.
float Metres(std::int64_t micrometres) { return static_cast<float>(static_cast<double>(micrometres) / 1e6); }

// glTF's frame: Y up, and Z toward the viewer: the model's north is -Z.
struct Position {
    float x;
    float y;
    float z;
};

Position FromModel(const ModelPoint& point)
{
    return {Metres(point.x * kMicrometresATenth), Metres(point.z * kMicrometresATenth),
            Metres(-point.y * kMicrometresATenth)};
}

// The JSON chunk, written into a buffer of fixed room.
class JsonText {
public:
    JsonText(char* at, std::size_t room) : at_(at), end_(at + room) {}

    JsonText& operator<<(const char* text)
    {
        const std::size_t length = std::strlen(text);
        if (static_cast<std::size_t>(end_ - at_) < length) {
            full_ = true;
            return *this;
        }
        std::memcpy(at_, text, length);
        at_ += length;
        return *this;
    }

    JsonText& operator<<(std::uint64_t number)
    {
        char digits[24];
        char* first = digits + sizeof digits;
        *--first = '\0';
        do {
            *--first = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        return *this << first;
    }

    // A float's exact value in decimal, every digit of it: read back as a
    // double it is the float itself, which glTF's bounds must match.
    JsonText& Exact(float value)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        if ((bits & 0x7FFFFFFFu) == 0) {
            return *this << "0";
        }
        if ((bits >> 31) != 0) {
            *this << "-";
        }
        // value = mantissa / 2^shift; the model's numbers lie between a
        // thousandth and a few thousand, so 0 < shift < 64 - 4.
        const int exponent = static_cast<int>((bits >> 23) & 0xFFu);
        std::uint64_t mantissa = (bits & 0x7FFFFFu) | (exponent != 0 ? 0x800000u : 0u);
        int shift = 150 - (exponent != 0 ? exponent : 1);
        while (shift > 0 && (mantissa & 1u) == 0) {
            mantissa >>= 1;
            --shift;
        }
        if (shift >= 60 || shift <= -40) {
            full_ = true;  // a number no model has: the GLB is not written
            return *this;
        }
        if (shift <= 0) {
            return *this << (mantissa << -shift);
        }
        *this << (mantissa >> shift) << ".";
        std::uint64_t fraction = mantissa & ((std::uint64_t{1} << shift) - 1);
        char digit[2] = {0, 0};
        while (fraction != 0) {
            fraction *= 10;
            digit[0] = static_cast<char>('0' + (fraction >> shift));
            *this << digit;
            fraction &= (std::uint64_t{1} << shift) - 1;
        }
        return *this;
    }

    JsonText& Bounds(const Position& low, const Position& high)
    {
        *this << ",\"min\":[";
        Exact(low.x) << ",";
        Exact(low.y) << ",";
        Exact(low.z) << "],\"max\":[";
        Exact(high.x) << ",";
        Exact(high.y) << ",";
        Exact(high.z) << "]";
        return *this;
    }

    bool Full() const { return full_; }
    char* End() const { return at_; }

private:
    char* at_;
    char* end_;
    bool full_ = false;
};

std::uint8_t* PutShort(std::uint8_t* at, std::uint16_t value)
{
    *at++ = static_cast<std::uint8_t>(value);
    *at++ = static_cast<std::uint8_t>(value >> 8);
    return at;
}

std::uint8_t* PutWord(std::uint8_t* at, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        *at++ = static_cast<std::uint8_t>(value >> shift);
    }
    return at;
}

std::uint8_t* PutColour(std::uint8_t* at, const Rgb& colour)
{
    at = PutShort(at, kLinear[colour.red]);
    at = PutShort(at, kLinear[colour.green]);
    at = PutShort(at, kLinear[colour.blue]);
    return PutShort(at, 65535);
}

// Positions and their bounds.
class PositionsOut {
public:
    explicit PositionsOut(std::uint8_t* at) : at_(at) {}

    void Add(const Position& p)
    {
        at_ = detail::PutFloat(at_, p.x);
        at_ = detail::PutFloat(at_, p.y);
        at_ = detail::PutFloat(at_, p.z);
        if (empty_) {
            low_ = high_ = p;
            empty_ = false;
        }
        low_ = {std::min(low_.x, p.x), std::min(low_.y, p.y), std::min(low_.z, p.z)};
        high_ = {std::max(high_.x, p.x), std::max(high_.y, p.y), std::max(high_.z, p.z)};
    }

    const Position& Low() const { return low_; }
    const Position& High() const { return high_; }

private:
    std::uint8_t* at_;
    bool empty_ = true;
    Position low_{};
    Position high_{};
};

// The binary chunk's parts, in order; each starts on 4 bytes.
constexpr std::size_t kLandPositions = 0;
constexpr std::size_t kLandColours = kLandPositions + std::size_t{detail::kModelCorners} * 12;
constexpr std::size_t kLandIndices = kLandColours + std::size_t{detail::kModelCorners} * 8;
constexpr std::size_t kSeaPositions = kLandIndices + (std::size_t{kModelTriangles} * 6 + 3) / 4 * 4;
constexpr std::size_t kSeaIndices = kSeaPositions + std::size_t{4} * 12;  // 4 corners
constexpr std::size_t kBinaryWithSea = kSeaIndices + std::size_t{6} * 2;  // 6 indices: 12 bytes, a multiple of 4
constexpr std::size_t kJsonRoom = 2048;

}  // namespace

static_assert(kGlbHeaderRoom >= 12 + 8 + kJsonRoom + 8, "the room for the GLB's header and JSON");
static_assert(kMaxGlbSize == kGlbHeaderRoom + kBinaryWithSea, "the GLB's largest size");

std::size_t WriteGlb(const TerrainMap& map, bool reduce, int scale, int lift, std::uint8_t* glb)
{
    if (!ValidModel(scale, lift)) {
        return 0;
    }
    const detail::ModelShape shape(map, reduce, scale, lift);
    const int seaLevel = map.SeaLevel();
    // The 3D view's sea: over everything below its level, or reduced just
    // over level 0; a plain map at sea level 0 has none.
    const bool sea = reduce || seaLevel > 0;

    // The binary chunk goes after the room for the header and the JSON,
    // and is moved up to follow the JSON once its length is known.
    std::uint8_t* binary = glb + kGlbHeaderRoom;
    PositionsOut land(binary + kLandPositions);
    std::uint8_t* colour = binary + kLandColours;
    for (int corner = 0; corner < detail::kModelCorners; ++corner) {
        land.Add(FromModel(shape.Corner(corner)));
        colour = PutColour(colour, corner < detail::kTopCorners
                                       ? ReliefColor(map.HeightAt(corner % kMapColumns, corner / kMapColumns),
                                                     seaLevel, reduce)
                                       : kEarth);
    }
    std::uint8_t* index = binary + kLandIndices;
    detail::ModelShape::ForEachTriangle([&](int a, int b, int c) {
        for (const int corner : {a, b, c}) {
            index = PutShort(index, static_cast<std::uint16_t>(corner));
        }
    });
    while (index < binary + kSeaPositions) {
        *index++ = 0;
    }
    PositionsOut water(binary + kSeaPositions);
    std::size_t binaryLength = kSeaPositions;
    if (sea) {
        const std::int64_t levelStep = std::int64_t{lift} * kMicrometresATenth;
        const std::int64_t gap = levelStep / 50;
        const std::int64_t height = kModelBaseTenths * kMicrometresATenth +
                                    (reduce ? gap : std::min(seaLevel, static_cast<int>(kMaxHeight) + 1) * levelStep - gap);
        const std::int64_t east = (kMapColumns - 1) * std::int64_t{scale} * 1000;
        const std::int64_t north = (kMapRows - 1) * std::int64_t{scale} * 1000;
        // Near left, near right, far right, far left: counter-clockwise
        // seen from above.
        water.Add({0, Metres(height), 0});
        water.Add({Metres(east), Metres(height), 0});
        water.Add({Metres(east), Metres(height), Metres(-north)});
        water.Add({0, Metres(height), Metres(-north)});
        std::uint8_t* at = binary + kSeaIndices;
        static constexpr std::uint16_t kSeaTriangles[] = {0, 1, 2, 0, 2, 3};
        for (const std::uint16_t corner : kSeaTriangles) {
            at = PutShort(at, corner);
        }
        binaryLength = kBinaryWithSea;
    }

    char json[kJsonRoom];
    JsonText text(json, sizeof json);
    text << "{\"asset\":{\"version\":\"2.0\",\"generator\":\"ZRDEXPORT\"},\"scene\":0,\"scenes\":[{\"nodes\":"
         << (sea ? "[0,1]" : "[0]") << "}],\"nodes\":[{\"name\":\"land\",\"mesh\":0}"
         << (sea ? ",{\"name\":\"sea\",\"mesh\":1}" : "") << "],\"meshes\":[{\"name\":\"land\",\"primitives\":[{"
         << "\"attributes\":{\"POSITION\":0,\"COLOR_0\":1},\"indices\":2,\"material\":0}]}"
         << (sea ? ",{\"name\":\"sea\",\"primitives\":[{\"attributes\":{\"POSITION\":3},\"indices\":4,\"material\":1}]}"
                 : "")
         << "],\"materials\":[{\"name\":\"land\",\"pbrMetallicRoughness\":{\"metallicFactor\":0,"
            "\"roughnessFactor\":1}}";
    if (sea) {
        text << ",{\"name\":\"sea\",\"pbrMetallicRoughness\":{\"baseColorFactor\":" << kSeaColour
             << ",\"metallicFactor\":0,\"roughnessFactor\":0.5},\"alphaMode\":\"BLEND\",\"doubleSided\":true}";
    }
    text << "],\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":"
         << std::uint64_t{detail::kModelCorners} << ",\"type\":\"VEC3\"";
    text.Bounds(land.Low(), land.High());
    text << "},{\"bufferView\":1,\"componentType\":5123,\"normalized\":true,\"count\":"
         << std::uint64_t{detail::kModelCorners} << ",\"type\":\"VEC4\"},{\"bufferView\":2,\"componentType\":5123,"
         << "\"count\":" << std::uint64_t{kModelTriangles} * 3 << ",\"type\":\"SCALAR\"}";
    if (sea) {
        text << ",{\"bufferView\":3,\"componentType\":5126,\"count\":4,\"type\":\"VEC3\"";
        text.Bounds(water.Low(), water.High());
        text << "},{\"bufferView\":4,\"componentType\":5123,\"count\":6,\"type\":\"SCALAR\"}";
    }
    const auto view = [&](std::size_t offset, std::size_t length, const char* target) {
        text << "{\"buffer\":0,\"byteOffset\":" << std::uint64_t{offset} << ",\"byteLength\":"
             << std::uint64_t{length} << ",\"target\":" << target << "}";
    };
    text << "],\"bufferViews\":[";
    view(kLandPositions, kLandColours - kLandPositions, "34962");
    text << ",";
    view(kLandColours, kLandIndices - kLandColours, "34962");
    text << ",";
    view(kLandIndices, std::size_t{kModelTriangles} * 6, "34963");
    if (sea) {
        text << ",";
        view(kSeaPositions, kSeaIndices - kSeaPositions, "34962");
        text << ",";
        view(kSeaIndices, 12, "34963");
    }
    text << "],\"buffers\":[{\"byteLength\":" << std::uint64_t{binaryLength} << "}]}";
    if (text.Full()) {
        return 0;  // cannot happen: the text is far shorter than its room, its numbers plain
    }
    // The JSON chunk is padded with spaces to 4 bytes.
    std::size_t jsonLength = static_cast<std::size_t>(text.End() - json);
    while (jsonLength % 4 != 0) {
        json[jsonLength++] = ' ';
    }

    const std::size_t total = 12 + 8 + jsonLength + 8 + binaryLength;
    std::uint8_t* at = PutWord(glb, 0x46546C67u);  // "glTF"
    at = PutWord(at, 2);
    at = PutWord(at, static_cast<std::uint32_t>(total));
    at = PutWord(at, static_cast<std::uint32_t>(jsonLength));
    at = PutWord(at, 0x4E4F534Au);  // "JSON"
    std::memcpy(at, json, jsonLength);
    at += jsonLength;
    at = PutWord(at, static_cast<std::uint32_t>(binaryLength));
    at = PutWord(at, 0x004E4942u);  // "BIN"
    std::memmove(at, binary, binaryLength);
    return total;
}

}  // namespace zrdconv
