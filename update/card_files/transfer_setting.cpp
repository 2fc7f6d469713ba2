#include "update/card_files/transfer_setting.h"

#include <algorithm>
#include <string>

#include "platform/system.h"
#include "update/list/program_files.h"
#include "zem_build_settings.h"

namespace zem::update {
namespace {

constexpr const char* kTransfersVariable = "ZEM_TRANSFERS";

// A plain count from 1 to `most`; anything else is no count.
unsigned ParseCount(const std::string& text, unsigned most) {
    if (text.empty() || text.size() > 3) return 0;
    unsigned count = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        count = count * 10 + static_cast<unsigned>(c - '0');
    }
    return count <= most ? count : 0;
}

unsigned Chosen(unsigned built, unsigned most) {
    const unsigned chosen = ParseCount(platform::EnvironmentValue(kTransfersVariable), most);
    return chosen > 0 ? chosen : std::min(built, most);
}

}  // namespace

unsigned ConnectionsInFlight() {
    return Chosen(ZEM_PARALLEL_TRANSFERS, kMaxConnections);
}

unsigned StreamsInFlight() {
    return Chosen(ZEM_HTTP2_STREAMS, kMaxTransfers);
}

}  // namespace zem::update
