#include "update/list/file_list.h"

#include <new>
#include <string>

namespace zem::update {
namespace {

const std::uint8_t* Bytes(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

std::size_t CountOf(std::string_view answer) {
    return std::size_t{Bytes(answer)[2]} << 8 | Bytes(answer)[3];
}

}  // namespace

FileListVerdict CheckFileListAnswer(std::string_view answer) {
    if (answer.size() < kFileListMinimumBytes) return FileListVerdict::TooShort;
    if (answer.size() != kRecordBytes * CountOf(answer) + kFileListHeaderBytes) {
        return FileListVerdict::LengthMismatch;
    }
    return FileListVerdict::Accepted;
}

FileList ParseFileListAnswer(std::string_view answer) {
    FileList list;
    list.verdict = CheckFileListAnswer(answer);
    if (list.verdict != FileListVerdict::Accepted) return list;
    std::size_t count = CountOf(answer);
    try {
        list.records.reserve(count);
    } catch (const std::bad_alloc&) {
        list.verdict = FileListVerdict::NoMemory;
        return list;
    }
    const std::uint8_t* p = Bytes(answer) + kFileListHeaderBytes;
    for (std::size_t i = 0; i < count; ++i, p += kRecordBytes) {
        list.records.push_back(DecodeRecord(p, SizeOrder::BigEndian));
    }
    return list;
}

std::string EncodeFileListAnswer(const std::vector<UpdateFileRecord>& records) {
    if (records.size() > 0xFFFF) return {};
    std::string answer(kFileListHeaderBytes + kRecordBytes * records.size(), '\0');
    answer[0] = 'L';
    answer[2] = static_cast<char>(records.size() >> 8 & 0xFF);
    answer[3] = static_cast<char>(records.size() & 0xFF);
    auto* p = reinterpret_cast<std::uint8_t*>(answer.data()) + kFileListHeaderBytes;
    for (const auto& record : records) {
        EncodeRecord(record, p, SizeOrder::BigEndian);
        p += kRecordBytes;
    }
    return answer;
}

}  // namespace zem::update
