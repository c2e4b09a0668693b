#pragma once
// The encoder configurations the restream backend's stream may use when no restream settings were
// given: one per hardware H.264 encoder and the software one, all 1280 x 720 at 30 per second.
// The first hardware one whose adapter passed its test encode is taken, else the software one.
#include <string>
#include <vector>

#include "broadcast/stream_records.h"

namespace bcast {

class HardwareInventory;

// The four candidates in preference order (NVENC, AMF, Quick Sync, x264), each streaming to `url`.
std::vector<StreamSettings> RestreamEncoderCandidates(const std::string& url);

// The candidate for the working hardware encoders `encoderNames` (MatchGpuVendors order): the
// first name that is one of the hardware candidates' encoders picks it; none picks x264.
StreamSettings ChooseRestreamCandidate(const std::vector<std::string>& encoderNames, const std::string& url);
// As above, with the encoders of the adapters in `inventory` that pass their test encode.
StreamSettings ChooseRestreamCandidate(HardwareInventory& inventory, const std::string& url);

}  // namespace bcast
