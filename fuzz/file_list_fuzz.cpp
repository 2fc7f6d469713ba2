// The service's 'L' answer: acceptance, record parsing and the card-path check of each name.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "update/list/card_path_check.h"
#include "update/list/file_list.h"

namespace {

using namespace zem::update;

FileListVerdict ExpectedVerdict(std::string_view answer) {
    if (answer.size() < 30) return FileListVerdict::TooShort;
    std::size_t count =
        static_cast<unsigned char>(answer[2]) * 256u + static_cast<unsigned char>(answer[3]);
    return answer.size() == 284 * count + 4 ? FileListVerdict::Accepted
                                            : FileListVerdict::LengthMismatch;
}

// What a usable name must never be, judged apart from the code under test.
bool CouldLeaveCard(std::string_view name) {
    if (name.empty() || name.front() == '\\' || name.front() == '/') return true;
    if (name.find(':') != std::string_view::npos) return true;
    for (std::size_t start = 0;;) {
        std::size_t end = name.find_first_of("\\/", start);
        if (name.substr(start, end - start) == "..") return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

// A byte no card name may hold: control bytes, DEL and what Windows refuses in a name.
bool HasRefusedByte(std::string_view name) {
    for (char c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || std::string_view("<>:\"|?*/").find(c) != name.npos)
            return true;
    }
    return false;
}

void CheckName(const UpdateFileRecord& record) {
    bool terminated = std::memchr(record.name, 0, kNameBytes) != nullptr;
    if (IsUsableName(record)) {
        ZEM_FUZZ_CHECK(terminated);
        ZEM_FUZZ_CHECK(!CouldLeaveCard(NameOf(record)));
        ZEM_FUZZ_CHECK(!HasRefusedByte(NameOf(record)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view answer = zem::fuzz::AsText(data, size);

    FileListVerdict verdict = CheckFileListAnswer(answer);
    ZEM_FUZZ_CHECK(verdict == ExpectedVerdict(answer));
    FileList list = ParseFileListAnswer(answer);
    ZEM_FUZZ_CHECK(list.verdict == verdict);

    if (verdict != FileListVerdict::Accepted) {
        ZEM_FUZZ_CHECK(list.records.empty());
    } else {
        ZEM_FUZZ_CHECK(list.records.size() == (size - 4) / 284);
        // Parsing loses nothing: the records give back every byte after the tag and the
        // uninterpreted second byte.
        std::string again = EncodeFileListAnswer(list.records);
        ZEM_FUZZ_CHECK(again.size() == size);
        ZEM_FUZZ_CHECK(again.compare(2, std::string::npos, answer.substr(2)) == 0);
        for (const auto& record : list.records) CheckName(record);
    }

    // The whole input as one name, for names a list of few records would rarely carry.
    if (IsUsableCardPath(answer)) {
        ZEM_FUZZ_CHECK(!CouldLeaveCard(answer));
        ZEM_FUZZ_CHECK(!HasRefusedByte(answer));
    }
    return 0;
}
