#include "net/reply_resume.h"

#include <vector>

#include "digest/md5.h"
#include "digest/sha256.h"
#include "platform/files.h"

namespace zem::net {
namespace {

constexpr std::size_t kHashBlock = 256 * 1024;

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string RangeHeader(const ResumePlan& plan) {
    return "Range: bytes=" + std::to_string(plan.bodyStart) + "-";
}

bool ContentRangeMatches(std::string_view value, const ResumePlan& plan) {
    if (plan.bodyStart <= 0 || plan.bodyStart >= plan.bodyTotal) return false;
    const std::string expected = "bytes " + std::to_string(plan.bodyStart) + "-" +
                                 std::to_string(plan.bodyTotal - 1) + "/" +
                                 std::to_string(plan.bodyTotal);
    return Trimmed(value) == expected;
}

bool HashKeptBytes(const std::string& path, std::int64_t keptBytes, digest::Md5Hash* md5,
                   digest::Sha256Hash* sha256) {
    // Bytes that would go on in a file of another name (a link of any kind) are not kept ones.
    auto file = platform::File::Open(path, platform::File::Mode::ReadOwn);
    if (!file || file->Size() != keptBytes) return false;
    file->ExpectWholeRead();
    std::vector<char> block(kHashBlock);
    std::int64_t total = 0;
    for (;;) {
        const std::int64_t got = file->Read(block.data(), block.size());
        if (got < 0) return false;
        if (got == 0) break;
        if (md5) md5->Update(block.data(), static_cast<std::size_t>(got));
        if (sha256) sha256->Update(block.data(), static_cast<std::size_t>(got));
        total += got;
    }
    return total == keptBytes;
}

}  // namespace zem::net
