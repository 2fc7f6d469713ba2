// A reply file that goes on where an earlier transfer stopped: the Range header that asks for
// the rest, the check that the answer is exactly that rest, and the digests over the kept part.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zem::digest {
class Md5Hash;
class Sha256Hash;
}  // namespace zem::digest

namespace zem::net {

struct ResumePlan {
    std::int64_t keptBytes = 0;  // bytes already in the reply file
    std::int64_t bodyStart = 0;  // where in the answer's body they end
    std::int64_t bodyTotal = 0;  // the answer's whole body
};

// "Range: bytes=<start>-".
std::string RangeHeader(const ResumePlan& plan);

// Whether a Content-Range value is "bytes <start>-<total - 1>/<total>" for the plan.
bool ContentRangeMatches(std::string_view value, const ResumePlan& plan);

// Feeds the file's bytes to the digests given; false when the file is not a regular file of
// exactly `keptBytes` bytes or cannot be read.
bool HashKeptBytes(const std::string& path, std::int64_t keptBytes, digest::Md5Hash* md5,
                   digest::Sha256Hash* sha256);

}  // namespace zem::net
