#pragma once
// Finishes a fragmented MP4 after a clean stop: the muxer writes recordings in fragments (each
// with its own small index) so that a killed program or a full disk leaves a playable file, but
// players that read only the movie header then see no length and seek badly. This adds one
// complete movie header (whole duration, every sample indexed where it already lies) at the end
// of the file and turns the fragment headers and the first, empty, movie header into free space.
// The media data is never moved or copied: the file grows by the new index only.
//
// Run it on the muxer's thread after the file is closed, and only after a clean stop; a file cut
// short is left as it is. A failure (unreadable or unexpected structure, a write refused, e.g. by a
// full disk) leaves the file as it was and says why.
//
//     std::string why;
//     if (!FinishFragmentedMp4(path, why)) log(why);
#include <string>

namespace bcast {

bool FinishFragmentedMp4(const std::string& path, std::string& why);

}  // namespace bcast
