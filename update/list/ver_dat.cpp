#include "update/list/ver_dat.h"

#include <algorithm>
#include <memory>

#include "platform/files.h"

namespace zem::update {
namespace {

constexpr std::size_t kChunkRecords = 256;

// Fills `buffer` unless the file ends or fails first; returns the bytes read.
std::size_t ReadFull(platform::File& file, std::uint8_t* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        std::int64_t n = file.Read(buffer + done, size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool WriteAll(platform::File& file, const std::vector<UpdateFileRecord>& records) {
    std::vector<std::uint8_t> chunk(kChunkRecords * kRecordBytes);
    for (std::size_t first = 0; first < records.size(); first += kChunkRecords) {
        std::size_t count = std::min(kChunkRecords, records.size() - first);
        for (std::size_t i = 0; i < count; ++i) {
            EncodeRecord(records[first + i], chunk.data() + i * kRecordBytes,
                         SizeOrder::LittleEndian);
        }
        if (!file.Write(chunk.data(), count * kRecordBytes)) return false;
    }
    return true;
}

}  // namespace

VerDatIndex VerDatIndex::Load(const std::vector<UpdateFileRecord>& list, const std::string& path) {
    VerDatIndex index;
    // Without the file there is nothing to look up, and no room is taken for the list.
    auto file = platform::File::Open(path, platform::File::Mode::Read);
    if (!file) return index;
    index.open_ = true;
    index.slots_.reserve(list.size());
    for (const auto& record : list) index.slots_.emplace(NameOf(record), -1);
    const std::int64_t fileRecords = platform::FileSize64(path) / std::int64_t{kRecordBytes};
    index.records_.reserve(std::min(
        index.slots_.size(), static_cast<std::size_t>(std::max<std::int64_t>(fileRecords, 0))));
    std::vector<std::uint8_t> chunk(kChunkRecords * kRecordBytes);
    for (;;) {
        std::size_t got = ReadFull(*file, chunk.data(), chunk.size());
        for (std::size_t at = 0; at + kRecordBytes <= got; at += kRecordBytes) {
            index.Keep(DecodeRecord(chunk.data() + at, SizeOrder::LittleEndian));
        }
        if (got < chunk.size()) break;
    }
    return index;
}

void VerDatIndex::Keep(const UpdateFileRecord& record) {
    auto slot = slots_.find(NameOf(record));
    if (slot == slots_.end() || slot->second >= 0) return;
    slot->second = static_cast<std::int64_t>(records_.size());
    records_.push_back(record);
}

const UpdateFileRecord* VerDatIndex::Find(std::string_view name) const {
    auto slot = slots_.find(name);
    if (slot == slots_.end() || slot->second < 0) return nullptr;
    return &records_[static_cast<std::size_t>(slot->second)];
}

bool WriteVerDat(const std::vector<UpdateFileRecord>& records, const std::string& path) {
    const std::string temporary = path + kTemporarySuffix;
    // A leftover, or a link planted at the name, is removed rather than written through.
    platform::DeleteFileAt(temporary);
    auto file = platform::File::Open(temporary, platform::File::Mode::CreateNew);
    if (!file) return false;
    // On the card before it takes the old file's place: the one record of every file.
    bool written = WriteAll(*file, records) && file->Flush();
    written = file->Close() && written;
    if (written && platform::RenameReplace(temporary, path)) return true;
    platform::DeleteFileAt(temporary);
    return false;
}

}  // namespace zem::update
