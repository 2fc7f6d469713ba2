#include "service/catalog/file_list_encoder.h"

#include <algorithm>
#include <cstring>

namespace zem::service {

namespace {

constexpr std::size_t kSizeOffset = 248;
constexpr std::size_t kVersionOffset = 252;
constexpr std::size_t kVersionCheckOffset = 267;
constexpr std::size_t kDigestOffset = 268;

void PutBigEndian32(char* out, std::uint32_t value) {
    out[0] = static_cast<char>(value >> 24);
    out[1] = static_cast<char>(value >> 16);
    out[2] = static_cast<char>(value >> 8);
    out[3] = static_cast<char>(value);
}

void EncodeRecord(const FileListEntry& entry, char* record) {
    std::memcpy(record, entry.name.data(), entry.name.size());
    PutBigEndian32(record + kSizeOffset, entry.size);
    std::memcpy(record + kVersionOffset, entry.version.data(), entry.version.size());
    record[kVersionCheckOffset] = static_cast<char>(entry.versionCheck);
    std::memcpy(record + kDigestOffset, entry.digest.data(), entry.digest.size());
}

}  // namespace

bool IsEncodableName(std::string_view name) {
    return !name.empty() && name.size() < kNameFieldSize &&
           name.find('\0') == std::string_view::npos;
}

std::optional<std::string> EncodeFileList(const std::vector<FileListEntry>& entries) {
    if (entries.size() > kMaxRecords) return std::nullopt;
    if (!std::all_of(entries.begin(), entries.end(),
                     [](const FileListEntry& e) { return IsEncodableName(e.name); })) {
        return std::nullopt;
    }
    // Zero-filled, so names are padded with zero bytes as the format wants.
    std::string answer(kListHeaderSize + kRecordSize * entries.size(), '\0');
    answer[0] = 'L';
    answer[2] = static_cast<char>(entries.size() >> 8);
    answer[3] = static_cast<char>(entries.size() & 0xFF);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EncodeRecord(entries[i], answer.data() + kListHeaderSize + i * kRecordSize);
    }
    return answer;
}

}  // namespace zem::service
