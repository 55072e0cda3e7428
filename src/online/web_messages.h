#pragma once

// Numbers of the replies the web workers hand to the metadata editor. The workers call the
// matching WebReplyTarget method; the window side delivers them under these numbers.
namespace cineshelf {

inline constexpr int kSearchReplyMessage = 15452;       // OnSearchReply (reply text, search text)
inline constexpr int kDetailReplyMessage = 15453;       // OnDetailReply (reply text, film id)
inline constexpr int kPosterDownloadedMessage = 15454;  // OnPosterDownloaded (film id)
inline constexpr int kPageFailedMessage = 15455;        // OnPageFailed (mode, tag, why)
inline constexpr int kPosterFailedMessage = 15456;      // OnPosterFailed (film id, why)

}  // namespace cineshelf
