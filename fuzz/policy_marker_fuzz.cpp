// The check that a stored page is the policy page: the page is written as a file and the
// marker search compared with a reading of the same bytes in line pieces of at most 8191 bytes.
#include <algorithm>

#include "account/policy_store.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::size_t kPieceBytes = 8191;

bool MarkerInSomePiece(std::string_view page) {
    for (std::size_t at = 0; at < page.size();) {
        std::size_t feed = page.find('\n', at);
        std::size_t end = feed == std::string_view::npos ? page.size() : feed + 1;
        end = std::min(end, at + kPieceBytes);
        if (page.substr(at, end - at).find(zem::account::kPolicyMarker) != std::string_view::npos)
            return true;
        at = end;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view page = zem::fuzz::AsText(data, size);
    const std::string path = zem::fuzz::ScratchFolder::Put("privacy_policy.html", page);
    ZEM_FUZZ_CHECK(zem::account::HasPolicyMarker(path) == MarkerInSomePiece(page));
    return 0;
}
