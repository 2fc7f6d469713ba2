#include "update/update_file_record.h"

#include <cstring>
#include <vector>

#include "update/program_files.h"

namespace zem::update {
namespace {

std::uint32_t ReadSize(const std::uint8_t* p, SizeOrder order) {
    if (order == SizeOrder::BigEndian) {
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
               std::uint32_t{p[3]};
    }
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 |
           std::uint32_t{p[0]};
}

void WriteSize(std::uint32_t value, std::uint8_t* p, SizeOrder order) {
    for (int i = 0; i < 4; ++i) {
        int shift = order == SizeOrder::BigEndian ? 24 - 8 * i : 8 * i;
        p[i] = static_cast<std::uint8_t>(value >> shift);
    }
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// Windows drops trailing dots and spaces from a name, so "zem.exe." opens "zem.exe".
std::string_view AsWindowsOpensIt(std::string_view segment) {
    while (!segment.empty() && (segment.back() == '.' || segment.back() == ' ')) {
        segment.remove_suffix(1);
    }
    return segment;
}

// The segments that name something: "." and empty ones stay where they are.
std::vector<std::string_view> NamingSegments(std::string_view name) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        std::string_view segment = name.substr(start, end - start);
        if (!segment.empty() && segment != ".") segments.push_back(segment);
        start = end + 1;
    }
    return segments;
}

}  // namespace

UpdateFileRecord DecodeRecord(const std::uint8_t* bytes, SizeOrder order) {
    UpdateFileRecord record;
    std::memcpy(record.name, bytes + offsetof(UpdateFileRecord, name), kNameBytes);
    record.size = ReadSize(bytes + offsetof(UpdateFileRecord, size), order);
    std::memcpy(record.version, bytes + offsetof(UpdateFileRecord, version), kVersionBytes);
    record.versionCheck = bytes[offsetof(UpdateFileRecord, versionCheck)];
    std::memcpy(record.digest, bytes + offsetof(UpdateFileRecord, digest), kDigestBytes);
    return record;
}

void EncodeRecord(const UpdateFileRecord& record, std::uint8_t* bytes, SizeOrder order) {
    std::memcpy(bytes + offsetof(UpdateFileRecord, name), record.name, kNameBytes);
    WriteSize(record.size, bytes + offsetof(UpdateFileRecord, size), order);
    std::memcpy(bytes + offsetof(UpdateFileRecord, version), record.version, kVersionBytes);
    bytes[offsetof(UpdateFileRecord, versionCheck)] = record.versionCheck;
    std::memcpy(bytes + offsetof(UpdateFileRecord, digest), record.digest, kDigestBytes);
}

std::string_view NameOf(const UpdateFileRecord& record) {
    const void* zero = std::memchr(record.name, 0, kNameBytes);
    std::size_t length = zero ? static_cast<const char*>(zero) - record.name : kNameBytes;
    return {record.name, length};
}

bool IsUsableCardPath(std::string_view name) {
    if (name.empty() || IsSeparator(name.front())) return false;
    if (name.find(':') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return !IsOwnProgramName(name);
}

bool IsOwnProgramName(std::string_view name) {
    std::vector<std::string_view> segments = NamingSegments(name);
    if (segments.size() != 1) return false;
    std::string_view file = AsWindowsOpensIt(segments.front());
    for (std::string_view own : {kClientName, kNewClientName, kOldClientName}) {
        if (EqualsIgnoringCase(file, own)) return true;
    }
    return false;
}

bool IsUsableName(const UpdateFileRecord& record) {
    if (!std::memchr(record.name, 0, kNameBytes)) return false;
    return IsUsableCardPath(NameOf(record));
}

}  // namespace zem::update
