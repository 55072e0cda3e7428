#pragma once

#include <string_view>

namespace cineshelf {

// What a library holds besides its films and leaves out of the wall while the setting
// "忽略样片花絮" is on (SkipsExtras), as media centres do: trash and thumbnail folders, samples
// and extras. Names are compared without regard to ASCII letter case.

// ".Trash-1000", ".Trash", "$RECYCLE.BIN", ".@__thumb", "@eaDir", "lost+found".
bool IsTrashFolderName(std::string_view name);

// The folders media centres keep a film's extras in: "extras", "featurettes",
// "behind the scenes", "deleted scenes", "interviews", "scenes", "shorts", "trailers", "other";
// and "sample", "samples".
bool IsExtrasFolderName(std::string_view name);

// "sample" as a word of the name: not part of a longer word ("Samples of Life",
// "Resampled" are films), letters on either side of it end the match, anything else
// (separators, digits, the name's ends) stands apart.
bool IsSampleName(std::string_view stem);

// A file name ending in "-trailer", "-featurette", "-behindthescenes", "-deleted",
// "-interview", "-scene", "-short" or "-other" before its extension.
bool IsExtraFileName(std::string_view stem);

// Whether a folder of this name is left out, with all below it.
bool IsLeftOutFolderName(std::string_view name);
// Whether a video file of this name (extension included) is left out.
bool IsLeftOutFileName(std::string_view fileName);

// Whether `path`, below the library folder `root` (with or without its trailing "/"), is left
// out: one of the folders between them, or the file's own name. Folders above `root` do not
// count. A path not below `root` is judged by its file name alone.
bool IsLeftOutBelow(std::string_view root, std::string_view path);

}  // namespace cineshelf
