// ver.dat: the card's record of what was installed, a plain sequence of 284-byte records
// (size little-endian), no header. Called on the update worker thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "update/list/program_files.h"
#include "update/list/update_file_record.h"

namespace zem::update {

// ver.dat read once per run and looked up by name. Only the names of the current list are
// kept, so memory follows the list and not whatever length the file has grown to.
class VerDatIndex {
  public:
    VerDatIndex() = default;  // as for a missing ver.dat

    // Reads the file from its beginning; for every name in `list` the first record of that
    // name wins. A short last record ends the reading, as do the end of the file and a read
    // error. A file that cannot be opened gives an index that is not open.
    static VerDatIndex Load(const std::vector<UpdateFileRecord>& list,
                            const std::string& path = kVerDatPath);

    bool IsOpen() const { return open_; }
    // The first ver.dat record whose name equals `name` up to the zero byte; null when there
    // is none or when `name` was not in the list given to Load.
    const UpdateFileRecord* Find(std::string_view name) const;

  private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    void Keep(const UpdateFileRecord& record);

    bool open_ = false;
    std::vector<UpdateFileRecord> records_;
    // Name of the list -> index in records_, or -1 while ver.dat has shown no such record.
    std::unordered_map<std::string, std::int64_t, NameHash, std::equal_to<>> slots_;
};

// Replaces the file with `records` in one step: written beside it under its name with
// kTemporarySuffix, flushed to the medium and renamed over it. On any failure the old file
// stays as it was, the temporary file is removed, and false is returned.
bool WriteVerDat(const std::vector<UpdateFileRecord>& records,
                 const std::string& path = kVerDatPath);

}  // namespace zem::update
