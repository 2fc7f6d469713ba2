#include "update/card_files/transfer_setting.h"

#include <algorithm>

namespace zem::update {
namespace {

// A plain count from 1 to `most`; anything else is no count.
unsigned ParseCount(std::string_view text, unsigned most) {
    if (text.empty() || text.size() > 3) return 0;
    unsigned count = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        count = count * 10 + static_cast<unsigned>(c - '0');
    }
    return count <= most ? count : 0;
}

}  // namespace

unsigned ChooseTransfers(std::string_view chosen, unsigned built, unsigned most) {
    const unsigned count = ParseCount(chosen, most);
    return count > 0 ? count : std::min(built, most);
}

}  // namespace zem::update
