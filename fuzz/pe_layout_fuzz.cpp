// A downloaded client as it may arrive: any bytes, often a Windows program with odd headers.
// The header reading must stay inside what it was given and only ever hand back ranges that lie
// in the file as described; the whole check on such a file never calls it authentic (nobody
// here holds the key) and refuses every malformed program as such.
#include <algorithm>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "update/signed_formats/client_signature.h"
#include "update/signed_formats/pe_layout.h"

namespace {

using namespace zem::update::self_update;

// RFC 8032's first test key: valid, and its private half signs nothing here.
constexpr const char* kPublicKey =
    "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

std::uint64_t Le32(const std::uint8_t* data, std::uint64_t at) {
    std::uint64_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | data[at + static_cast<std::uint64_t>(i)];
    return value;
}

void CheckRanges(const PeLayout& layout, const std::uint8_t* data, std::size_t size,
                 std::size_t head) {
    ZEM_FUZZ_CHECK(size >= 2 && data[0] == 'M' && data[1] == 'Z');
    ZEM_FUZZ_CHECK(layout.headersEnd <= head);
    ZEM_FUZZ_CHECK(layout.checksum.size == 4 && layout.securityEntry.size == 8);
    ZEM_FUZZ_CHECK(layout.checksum.End() <= layout.securityEntry.offset);
    ZEM_FUZZ_CHECK(layout.securityEntry.End() <= layout.headersEnd);
    const ByteRange& table = layout.certificateTable;
    ZEM_FUZZ_CHECK(table.offset == Le32(data, layout.securityEntry.offset));
    ZEM_FUZZ_CHECK(table.size == Le32(data, layout.securityEntry.offset + 4));
    if (table.size == 0) {
        ZEM_FUZZ_CHECK(table.offset == 0);
        return;
    }
    ZEM_FUZZ_CHECK(table.offset >= layout.headersEnd && table.offset % 8 == 0);
    ZEM_FUZZ_CHECK(table.End() == size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t head = std::min(size, kPeHeadBytes);
    const PeLayout layout = ReadPeLayout(std::span(data, head), size);
    const bool pe = size >= 2 && data[0] == 'M' && data[1] == 'Z';
    ZEM_FUZZ_CHECK((layout.kind == PeKind::NotPe) == !pe);
    if (layout.kind == PeKind::Pe) CheckRanges(layout, data, size, head);

    const std::string path =
        zem::fuzz::ScratchFolder::Put("new_zem.exe", zem::fuzz::AsText(data, size));
    const VerifyResult result = VerifyClient(path, kPublicKey, 0);
    ZEM_FUZZ_CHECK(result != VerifyResult::Authentic && result != VerifyResult::Rollback);
    ZEM_FUZZ_CHECK(result != VerifyResult::Unreadable && result != VerifyResult::BadKey);
    // A program whose headers read well can still place its block inside them.
    if (layout.kind == PeKind::Malformed) ZEM_FUZZ_CHECK(result == VerifyResult::BadLayout);
    if (layout.kind == PeKind::NotPe) ZEM_FUZZ_CHECK(result != VerifyResult::BadLayout);
    if (layout.kind == PeKind::Malformed) ZEM_FUZZ_CHECK(!ReadSignedVersion(path));
    return 0;
}
