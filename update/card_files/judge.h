// Whether the card already holds a listed file, and whether the running program is the one
// the list carries. Update worker thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "digest/file_digest.h"
#include "update/list/program_files.h"
#include "update/list/update_file_record.h"
#include "update/list/ver_dat.h"

namespace zem::update {

// Decides whether the record's file on the card is current: by size and the list's digest
// when versionCheck is 0, otherwise by size, the version stamp remembered in ver.dat and the
// digest remembered with it. Gives the card file's digest when it is current. A name that
// could leave the card is never current, and nothing outside the card is looked at. Reads
// only: safe on any thread while nobody writes the record, ver.dat's index or the file. With
// `stop`, not current as soon as it is seen true while the file is read. With `signedDigest`
// (the vendor's manifest is in force) the file's SHA-256 must be that digest, in place of the
// MD5 test: the MD5 given back is then the one the record (or its ver.dat counterpart) holds.
std::optional<digest::Digest> JudgeCardFile(const UpdateFileRecord& record,
                                            const VerDatIndex& verDat,
                                            const std::atomic<bool>* stop = nullptr,
                                            const digest::Sha256Digest* signedDigest = nullptr);

// The first record that names the updater entry exactly.
std::optional<std::size_t> FindUpdaterEntry(const std::vector<UpdateFileRecord>& records);

// Whether "zem.exe" matches the updater entry by size and digest (the signed SHA-256 when
// given); a digest that cannot be computed counts as a match once the size does.
bool IsRunningProgramCurrent(const UpdateFileRecord& updaterEntry,
                             const digest::Sha256Digest* signedDigest = nullptr);

// For a run that only fetches the updater entry: every other record takes the place of its
// ver.dat counterpart, so that ver.dat written at the end still describes those files as they
// were. Records without a counterpart stay as listed.
void KeepInstalledRecords(std::vector<UpdateFileRecord>& records, std::size_t updaterEntry,
                          const VerDatIndex& verDat);

// The part of the name after its last backslash.
std::string_view DisplayName(std::string_view name);

}  // namespace zem::update
