/*
 * Decides which folders and files a library walk leaves out: trash and system folders, folders of
 * extras, and files whose stem holds "sample" as a whole word or ends in an extra's suffix such as
 * "-trailer". Every comparison ignores ASCII letter case only. IsLeftOutBelow joins the two tests,
 * applying the folder test to each folder between a library root and a file and the file test to
 * its name.
 */
#include "scan/left_out.h"

#include "library/ascii_case.h"

#include <algorithm>
#include <array>

namespace cineshelf {
namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() &&
           EqualsIgnoringAsciiCase(text.substr(0, start.size()), start);
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           EqualsIgnoringAsciiCase(text.substr(text.size() - end.size()), end);
}

// Letters make words: ASCII letters, and every byte of a character beyond ASCII.
bool IsWordByte(char c) {
    // The cast keeps bytes of multi-byte characters at 0x80 and above instead of negative, so they
    // count as letters.
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte >= 0x80;
}

std::string_view StemOf(std::string_view fileName) {
    // A name starting with its only dot, such as ".hidden", keeps the whole name as its stem;
    // "a.b.mkv" gives "a.b".
    const auto dot = fileName.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

}  // namespace

bool IsTrashFolderName(std::string_view name) {
    // ".Trash-" followed by anything counts, besides ".Trash" exactly.
    if (StartsWithIgnoringCase(name, ".Trash-") || EqualsIgnoringAsciiCase(name, ".Trash"))
        return true;
    static constexpr std::array<std::string_view, 4> kNames = {"$RECYCLE.BIN", ".@__thumb",
                                                               "@eaDir", "lost+found"};
    return std::any_of(kNames.begin(), kNames.end(), [name](std::string_view known) {
        return EqualsIgnoringAsciiCase(name, known);
    });
}

bool IsExtrasFolderName(std::string_view name) {
    static constexpr std::array<std::string_view, 11> kNames = {
        "extras", "featurettes", "behind the scenes", "deleted scenes", "interviews",
        "scenes", "shorts",      "trailers",          "other",          "sample",
        "samples"};
    return std::any_of(kNames.begin(), kNames.end(), [name](std::string_view known) {
        return EqualsIgnoringAsciiCase(name, known);
    });
}

bool IsSampleName(std::string_view stem) {
    constexpr std::string_view kWord = "sample";
    for (std::size_t at = 0; at + kWord.size() <= stem.size(); ++at) {
        // A match counts only if no letter touches it on either side: "Film.sample" and "sample2"
        // are samples, "Samples" and "resample" are not.
        if (!EqualsIgnoringAsciiCase(stem.substr(at, kWord.size()), kWord)) continue;
        const std::size_t after = at + kWord.size();
        const bool standsAlone = (at == 0 || !IsWordByte(stem[at - 1])) &&
                                 (after == stem.size() || !IsWordByte(stem[after]));
        if (standsAlone) return true;
    }
    return false;
}

bool IsExtraFileName(std::string_view stem) {
    static constexpr std::array<std::string_view, 8> kEndings = {
        "-trailer",   "-featurette", "-behindthescenes", "-deleted",
        "-interview", "-scene",      "-short",           "-other"};
    return std::any_of(kEndings.begin(), kEndings.end(), [stem](std::string_view ending) {
        // The stem must be longer than the ending, so a file named just "-trailer.mkv" is kept.
        return stem.size() > ending.size() && EndsWithIgnoringCase(stem, ending);
    });
}

bool IsLeftOutFolderName(std::string_view name) {
    return IsTrashFolderName(name) || IsExtrasFolderName(name);
}

bool IsLeftOutFileName(std::string_view fileName) {
    const std::string_view stem = StemOf(fileName);
    return IsSampleName(stem) || IsExtraFileName(stem);
}

bool IsLeftOutBelow(std::string_view root, std::string_view path) {
    while (!root.empty() && root.back() == '/') root.remove_suffix(1);
    std::string_view below = path;
    if (!root.empty() && path.starts_with(root) && path.size() > root.size() &&
        path[root.size()] == '/') {
        below = path.substr(root.size() + 1);
    } else {
        // Outside the root only the file name is tested; folders above the root are never tested.
        const auto slash = path.rfind('/');
        below = slash == std::string_view::npos ? path : path.substr(slash + 1);
    }
    while (true) {
        const auto slash = below.find('/');
        if (slash == std::string_view::npos) return IsLeftOutFileName(below);
        // Empty segments from "//" are skipped. For "Film/Extras/a.mkv", "Film" passes and
        // "Extras" returns true.
        if (slash > 0 && IsLeftOutFolderName(below.substr(0, slash))) return true;
        below.remove_prefix(slash + 1);
    }
}

}  // namespace cineshelf
