#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "library/atomic_file.h"

namespace cineshelf {

// A film's metadata as read from or written to an NFO document.
struct NfoData {
    std::string dwTitle;    // <title>
    std::string DwTime;     // <premiered>: the premiere date as written, e.g. 2019-05-01
    std::string DwRuntime;  // <runtime>: running time in minutes, as text
    std::string dwPlot;     // <plot>, else <outline>
    std::string dwStudio;   // <studio>
    std::string dwGenre;    // every non-empty <genre>, joined with ","
    std::vector<std::string> dwActorList;  // every non-empty <actor><name>, in document order

    bool operator==(const NfoData&) const = default;
};

// Larger files are not NFO documents (and are not read into memory).
inline constexpr std::size_t kMaxNfoBytes = 16 * 1024 * 1024;

// Reads the NFO document at `path` into `data`, which is reset first. Element names are
// matched without regard to ASCII letter case, the root's name does not matter, and the
// encoding comes from the byte-order mark or the XML declaration (UTF-8 otherwise).
// Returns false, with `data` empty, when the file is missing or unreadable, is not a
// document (no root element, as in an NFO made of links only), or its root has no children.
// A document broken part way is read as far as it goes when that yields an element.
// Text made only of whitespace reads as empty: "<title> </title>" gives no title.
bool ReadNfo(const std::filesystem::path& path, NfoData& data);

// The document WriteNfo writes for `data`: UTF-8 without a byte-order mark, CRLF line ends,
// one tab per level, empty elements in the self-closing form.
std::string FormatNfo(const NfoData& data);

// Writes `data` to `path`, replacing any file there through a temporary file and a rename, so
// readers and crashes see the old document or the new one. Makes sure that Data/元数据 exists
// first and writes nothing when it cannot be made; the folder of `path` is not created.
// Returns false when nothing was written.
bool WriteNfo(const NfoData& data, const std::filesystem::path& path,
              Durability durability = Durability::kFlushed);

}  // namespace cineshelf
