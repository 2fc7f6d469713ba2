#include "update/transfer_setting.h"

#include <string>

#include "platform/system.h"
#include "update/program_files.h"
#include "zem_build_settings.h"

namespace zem::update {
namespace {

constexpr const char* kTransfersVariable = "ZEM_TRANSFERS";

// A plain count from 1 to kMaxTransfers; anything else is no count.
unsigned ParseCount(const std::string& text) {
    if (text.empty() || text.size() > 2) return 0;
    unsigned count = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        count = count * 10 + static_cast<unsigned>(c - '0');
    }
    return count <= kMaxTransfers ? count : 0;
}

}  // namespace

unsigned TransfersInFlight() {
    const unsigned chosen = ParseCount(platform::EnvironmentValue(kTransfersVariable));
    return chosen > 0 ? chosen : ZEM_PARALLEL_TRANSFERS;
}

}  // namespace zem::update
