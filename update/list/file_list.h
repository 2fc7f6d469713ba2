// The service's 'L' answer: tag, one byte, a big-endian 16-bit count, then count records.
// Called on the update worker thread; pure functions of the bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "update/list/update_file_record.h"

namespace zem::update {

inline constexpr std::size_t kFileListHeaderBytes = 4;
inline constexpr std::size_t kFileListMinimumBytes = 30;
// The longest answer that can be accepted (65535 records); a cap for the transfer.
inline constexpr std::size_t kFileListMaximumBytes = kRecordBytes * 65535 + kFileListHeaderBytes;

// The caller shows a different message for each refusal.
enum class FileListVerdict {
    Accepted,
    TooShort,        // fewer than 30 bytes
    LengthMismatch,  // not exactly 284 x count + 4 bytes
    NoMemory,        // the record table could not be allocated
};

// The acceptance test alone (never NoMemory).
FileListVerdict CheckFileListAnswer(std::string_view answer);

struct FileList {
    FileListVerdict verdict = FileListVerdict::TooShort;
    std::vector<UpdateFileRecord> records;  // in list order; empty unless Accepted
};

// Checks the answer and copies every record out of it; no field is judged here.
FileList ParseFileListAnswer(std::string_view answer);

// The answer bytes for `records` (the service's side of the format; also for tests); empty
// when there are more than 65535 records, which the count cannot express.
std::string EncodeFileListAnswer(const std::vector<UpdateFileRecord>& records);

}  // namespace zem::update
