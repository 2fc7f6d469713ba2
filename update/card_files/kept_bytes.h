// A card file's transfer that ended early keeps its bytes at kPartialPath and the record they
// belong to (name, size, the list's digest and the manifest's SHA-256 when one is in force) at
// kPartialRecordPath. The download of that same record takes them back into the staging file
// and asks for the rest; a record that changed in any of these fields discards them.
// Update worker thread.
#pragma once

#include <cstdint>
#include <string>

#include "digest/sha256.h"

namespace zem::update {

struct UpdateFileRecord;

// The text kept beside the bytes: what a later download must match to go on with them.
std::string DescribePartial(const UpdateFileRecord& record, const digest::Sha256Digest* signedSha);

// Moves kept bytes of `description` into the staging file and gives their count; 0 when none
// are kept for it. Kept bytes of another record under the same name, or that cannot be part
// of this file, are discarded; those of another name stay for their own record.
std::int64_t TakePartial(const std::string& description, const std::string& name,
                         std::uint64_t size);

// The card name whose bytes are kept; empty when none are.
std::string KeptPartialName();

// Keeps the staging file's bytes for `description`; on any failure nothing is kept.
void KeepPartial(const std::string& description);

// Removes kept bytes and their record. Failures are ignored.
void DiscardPartial();

}  // namespace zem::update
