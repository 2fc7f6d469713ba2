// The save dialog's default name for the service's "PDF AT: " answer: the text after the last
// "/" with at least three bytes behind it, valid UTF-8, at most 99 UTF-16 units, the
// extension kept when it has to be shortened.
#include "device/manual_download.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string_view ExpectedSegment(std::string_view answer) {
    for (std::size_t i = answer.size(); i-- > 0;) {
        if (answer[i] == '/' && answer.size() - i - 1 >= 3) return answer.substr(i + 1);
    }
    return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view answer = zem::fuzz::AsText(data, size);
    const std::string name = zem::device::DefaultManualFileName(answer);
    ZEM_FUZZ_CHECK(zem::fuzz::IsValidUtf8(name));
    ZEM_FUZZ_CHECK(zem::fuzz::Utf16Units(name) <= 99);

    std::string_view segment = ExpectedSegment(answer);
    if (!zem::fuzz::IsValidUtf8(segment)) return 0;
    if (zem::fuzz::Utf16Units(segment) <= 99) {
        ZEM_FUZZ_CHECK(name == segment);
        return 0;
    }
    std::size_t dot = segment.find_last_of('.');
    if (dot == std::string_view::npos || segment.find('/', dot) != std::string_view::npos) return 0;
    std::string_view extension = segment.substr(dot);
    if (zem::fuzz::Utf16Units(extension) < 99) ZEM_FUZZ_CHECK(name.ends_with(extension));
    return 0;
}
