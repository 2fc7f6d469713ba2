// One file of the service's file list, as the list and ver.dat carry it: 284 bytes, no padding.
// Pure data and byte-order helpers; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace zem::update {

inline constexpr std::size_t kRecordBytes = 284;
inline constexpr std::size_t kNameBytes = 248;
inline constexpr std::size_t kVersionBytes = 15;
inline constexpr std::size_t kDigestBytes = 16;

struct UpdateFileRecord {
    // Card path, UTF-8, backslash-separated, zero-terminated and zero-padded.
    char name[kNameBytes];
    // Native order here; big-endian in the service's answer, little-endian in ver.dat.
    std::uint32_t size;
    // Compared byte for byte; no terminator.
    std::uint8_t version[kVersionBytes];
    // 0: judge the card's copy by its digest; otherwise by the version stamp in ver.dat.
    std::uint8_t versionCheck;
    std::uint8_t digest[kDigestBytes];
};

static_assert(std::is_standard_layout_v<UpdateFileRecord>);
static_assert(std::is_trivially_copyable_v<UpdateFileRecord>);
static_assert(sizeof(UpdateFileRecord) == kRecordBytes);
static_assert(offsetof(UpdateFileRecord, size) == 248);
static_assert(offsetof(UpdateFileRecord, version) == 252);
static_assert(offsetof(UpdateFileRecord, versionCheck) == 267);
static_assert(offsetof(UpdateFileRecord, digest) == 268);

enum class SizeOrder { BigEndian, LittleEndian };

// Reads one record from kRecordBytes bytes; every field is copied as it is except `size`.
UpdateFileRecord DecodeRecord(const std::uint8_t* bytes, SizeOrder order);
// Writes one record as kRecordBytes bytes.
void EncodeRecord(const UpdateFileRecord& record, std::uint8_t* bytes, SizeOrder order);

// The name up to its zero byte; all 248 bytes when it has none.
std::string_view NameOf(const UpdateFileRecord& record);

// Whether the record's name may be used as a card path (IsUsableCardPath); it also needs its
// zero byte within the 248 bytes.
bool IsUsableName(const UpdateFileRecord& record);

}  // namespace zem::update
