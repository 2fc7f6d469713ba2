#include "update/card_files/kept_bytes.h"

#include <string_view>

#include "digest/file_digest.h"
#include "platform/files.h"
#include "update/card_files/stage_and_install.h"
#include "update/list/program_files.h"
#include "update/list/update_file_record.h"
#include "update/signed_formats/catalog_manifest.h"

namespace zem::update {
namespace {

// A record text never grows past its fields; anything longer is not one.
constexpr std::size_t kMaxDescription = 1024;

void RemoveIfThere(const char* path) {
    if (platform::PathExists(path) || platform::IsLink(path)) platform::DeleteFileAt(path);
}

std::string ReadDescription() {
    auto file = platform::File::Open(kPartialRecordPath, platform::File::Mode::ReadOwn);
    if (!file) return {};
    std::string text(kMaxDescription + 1, '\0');
    std::size_t held = 0;
    while (held < text.size()) {
        const std::int64_t got = file->Read(text.data() + held, text.size() - held);
        if (got <= 0) break;
        held += static_cast<std::size_t>(got);
    }
    text.resize(held);
    return held > kMaxDescription ? std::string() : text;
}

// The first line of a description: the card name.
std::string_view NameLine(std::string_view description) {
    return description.substr(0, description.find('\n'));
}

}  // namespace

std::string DescribePartial(const UpdateFileRecord& record, const digest::Sha256Digest* signedSha) {
    std::string text(NameOf(record));
    text += '\n' + std::to_string(record.size) + '\n';
    text += digest::DigestToHex(std::span<const std::uint8_t, 16>(record.digest)) + '\n';
    if (signedSha) text += Sha256Hex(*signedSha);
    text += '\n';
    return text;
}

std::int64_t TakePartial(const std::string& description, const std::string& name,
                         std::uint64_t size) {
    const std::string kept = ReadDescription();
    if (kept != description) {
        if (kept.empty() || NameLine(kept) == name) DiscardPartial();
        return 0;
    }
    const std::int64_t length = platform::FileSize64(kPartialPath);
    const bool usable =
        !platform::IsLink(kPartialPath) && length > 0 && static_cast<std::uint64_t>(length) < size;
    RemoveStagingFile();
    if (!usable || !platform::RenameReplace(kPartialPath, kStagingPath)) {
        DiscardPartial();
        return 0;
    }
    RemoveIfThere(kPartialRecordPath);
    return length;
}

std::string KeptPartialName() {
    return std::string(NameLine(ReadDescription()));
}

void KeepPartial(const std::string& description) {
    DiscardPartial();
    if (platform::IsLink(kStagingPath) || !platform::RenameReplace(kStagingPath, kPartialPath)) {
        RemoveStagingFile();
        return;
    }
    auto file = platform::File::Open(kPartialRecordPath, platform::File::Mode::CreateNew);
    const bool written =
        file && file->Write(description.data(), description.size()) && file->Close();
    if (!written) DiscardPartial();
}

void DiscardPartial() {
    RemoveIfThere(kPartialPath);
    RemoveIfThere(kPartialRecordPath);
}

}  // namespace zem::update
