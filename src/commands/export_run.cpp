/*
 * Checks ZRDEXPORT's two paths, picks the output kind from the outfile's extension, reads the
 * switches, loads the map and writes it as PNG, STL or GLB. Every output is built whole in memory
 * first and then handed to WriteWhole. The PNG comes from EncodeTerrainPng through the
 * GatheredBytes sink. A model fills a buffer sized for its kind.
 */
#include "commands/export_run.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <zrdconv/file_replacement.h>
#include <zrdconv/terrain_map.h>
#include <zrdconv/terrain_model.h>
#include <zrdconv/terrain_picture.h>

#include "commands/named_switches.h"
#include "commands/command_output.h"
#include "command_messages.h"

namespace zrdconv {

namespace {

enum class Kind { kNone, kPicture, kStl, kGlb };

// The kind the outfile's extension names, in any case.
Kind KindOf(const char* path)
{
    static const struct {
        const char* extension;
        Kind kind;
    } kKinds[] = {{".png", Kind::kPicture}, {".stl", Kind::kStl}, {".glb", Kind::kGlb}};
    const std::size_t length = std::strlen(path);
    for (const auto& known : kKinds) {
        // A path shorter than four bytes matches no extension, and stopping here keeps the index
        // below from reaching before its start.
        if (length < 4) {
            break;
        }
        bool same = true;
        // Compares the last four bytes, lowering only ASCII capitals. For example, "MAP.PNG"
        // yields kPicture, while "map.pngs" yields kNone.
        for (std::size_t i = 0; i < 4; ++i) {
            char letter = path[length - 4 + i];
            if (letter >= 'A' && letter <= 'Z') {
                letter = static_cast<char>(letter - 'A' + 'a');
            }
            same = same && letter == known.extension[i];
        }
        if (same) {
            return known.kind;
        }
    }
    return Kind::kNone;
}

// The switches, exactly as written: "/r", "/scale:N" and "/lift:L".
enum Switch { kReduce, kScale, kLift, kSwitches };

// Rows must stay in the order of the Switch enum, since given[] and numbers[] are indexed by it.
constexpr detail::SwitchRule kRules[kSwitches] = {
    {"/r", false, 0, 0, nullptr, nullptr},
    {"/scale", true, kMinPictureScale, kMaxPictureScale, nullptr, nullptr},
    {"/lift", true, kMinLift, kMaxLift, nullptr, nullptr},
};
// /scale has one rule for every kind, so the picture and model limits must agree for that one rule
// to check both.
static_assert(kMinPictureScale == kMinModelScale && kMaxPictureScale == kMaxModelScale,
              "one range of /scale for pictures and models");

// The outfile written whole in place of what stood there: null when it is
// written, or the error line.
const char* WriteWhole(const char* path, const std::uint8_t* bytes, std::size_t size)
{
    // Open, Write and Commit run in that order. A memory shortage at Open gets its own message,
    // and any other failure gets the one write error.
    FileReplacement file;
    const int opened = file.Open(path, FileReplacement::kRecreatable);
    if (opened == FileReplacement::kNoMemory) {
        return messages::kNoMemory;
    }
    if (opened != 0 || file.Write(bytes, size) != 0 || file.Commit() != 0) {
        return messages::kCannotWriteOutfile;
    }
    return nullptr;
}

// The picture's bytes as libpng gives them, gathered in memory: the whole
// file is made, with every allocation it needs, before the outfile is
// opened, so that nothing can fail between the two but the writing.
class GatheredBytes {
public:
    GatheredBytes() = default;
    ~GatheredBytes() { std::free(bytes_); }
    GatheredBytes(const GatheredBytes&) = delete;
    GatheredBytes& operator=(const GatheredBytes&) = delete;

    // Static so that it can be passed as a plain callback, with `context` being the GatheredBytes
    // it fills. On a failed realloc it returns -1 and the old buffer stays owned here.
    static int Append(void* context, const std::uint8_t* bytes, std::size_t count)
    {
        auto* gathered = static_cast<GatheredBytes*>(context);
        if (count > gathered->room_ - gathered->size_) {
            // The new room is size plus count plus the old room plus 64 KiB. For example, an empty
            // sink asked for 100 bytes grows to 0 + 100 + 0 + 65536 = 65636.
            const std::size_t room = gathered->size_ + count + gathered->room_ + 65536;
            auto* grown = static_cast<std::uint8_t*>(std::realloc(gathered->bytes_, room));
            if (grown == nullptr) {
                return -1;
            }
            gathered->bytes_ = grown;
            gathered->room_ = room;
        }
        std::memcpy(gathered->bytes_ + gathered->size_, bytes, count);
        gathered->size_ += count;
        return 0;
    }

    const std::uint8_t* Bytes() const { return bytes_; }
    std::size_t Size() const { return size_; }

private:
    std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t room_ = 0;
};

const char* WritePicture(const char* path, const TerrainMap& map, bool reduce, int scale)
{
    GatheredBytes picture;
    // The sink fails only when memory runs short.
    if (EncodeTerrainPng(map, reduce, scale, GatheredBytes::Append, &picture) != 0) {
        return messages::kNoMemory;
    }
    return WriteWhole(path, picture.Bytes(), picture.Size());
}

}  // namespace

int RunExport(int argc, const char* const* argv, std::FILE* out)
{
    // Receives SwitchOf's extra result, which this function does not read.
    const char* ignored = nullptr;
    // A switch in a path's place means a path was left out.
    if (argc < 3 || detail::SwitchOf(kRules, kSwitches, argv[1], ignored) >= 0 ||
        detail::SwitchOf(kRules, kSwitches, argv[2], ignored) >= 0) {
        return detail::Fail(out, messages::kExportUsage);
    }
    const char* inputPath = argv[1];
    const char* outputPath = argv[2];
    // The kind is settled before the switches are read, because it decides whether /lift is
    // allowed and which default scale applies.
    const Kind kind = KindOf(outputPath);
    if (kind == Kind::kNone) {
        return detail::Fail(out, messages::kExportKinds);
    }

    bool given[kSwitches] = {};
    unsigned long numbers[kSwitches] = {};
    // A non-negative result is returned unchanged as the exit status.
    const int refused = detail::ReadSwitches(argc, argv, 3, kRules, kSwitches, given, numbers, out);
    if (refused >= 0) {
        return refused;
    }
    if (given[kLift] && kind == Kind::kPicture) {
        return detail::Fail(out, messages::kLiftOnlyForModel);
    }
    const bool reduce = given[kReduce];
    // Without /scale, pictures and models each take their own default.
    const int scale = given[kScale] ? static_cast<int>(numbers[kScale])
                                    : kind == Kind::kPicture ? kDefaultPictureScale : kDefaultModelScale;
    const int lift = given[kLift] ? static_cast<int>(numbers[kLift]) : kDefaultLift;

    TerrainMap map;
    if (!map.IsAllocated()) {
        return detail::Fail(out, messages::kNoMemory);
    }
    if (map.Load(inputPath) == 0) {
        return detail::Fail(out, messages::kCannotOpenMap);
    }

    const char* error = nullptr;
    char line[messages::kLineSize];
    if (kind == Kind::kPicture) {
        error = WritePicture(outputPath, map, reduce, scale);
        // The report gives the picture's size as map cells times the scale in each direction. For
        // example, scale 2 doubles both kMapColumns and kMapRows.
        messages::PictureExportedLine(kMapColumns * scale, kMapRows * scale, line, sizeof line);
    } else {
        // An STL always takes kStlSize bytes, while a GLB takes at most kMaxGlbSize and WriteGlb
        // returns how many it used.
        const std::size_t room = kind == Kind::kStl ? kStlSize : kMaxGlbSize;
        const std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[room]);
        if (!bytes) {
            return detail::Fail(out, messages::kNoMemory);
        }
        // WriteStl signals success with a nonzero result, and WriteGlb returns 0 on failure. In
        // both cases a size of 0 means nothing was made.
        const std::size_t size = kind == Kind::kStl
                                     ? (WriteStl(map, reduce, scale, lift, bytes.get()) != 0 ? kStlSize : 0)
                                     : WriteGlb(map, reduce, scale, lift, bytes.get());
        // The switches were checked against the model's ranges above;
        // should the two ever part, nothing is written.
        error = size == 0 ? messages::kExportUsage : WriteWhole(outputPath, bytes.get(), size);
        // The model line reports the fixed triangle count, whatever the scale or lift.
        messages::ModelExportedLine(kModelTriangles, line, sizeof line);
    }
    if (error != nullptr) {
        return detail::Fail(out, error);
    }
    return detail::Finish(out, std::fputs(line, out) != EOF, 0);
}

}  // namespace zrdconv
