// One card file from the service: the request "f=<index>" on the update session, the reply
// streamed into a staging file in the card's root, and the move over the card name once the
// reply passed its checks. A card name therefore never holds half a file, and memory does not
// grow with the file's size. Update worker thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "digest/sha256.h"
#include "net/transfer_result.h"
#include "update/list/program_files.h"

namespace zem::net {
class HttpSession;
}

namespace zem::update {

struct UpdateFileRecord;

// The reply's first bytes, kept in memory to be checked; the rest goes to the staging file.
inline constexpr std::size_t kFilePrefixBytes = 2;
// Bound for the closing notice's reply, which nobody reads.
inline constexpr std::int64_t kNoticeReplyLimit = 64 * 1024;

// Readies the session for a POST of `parameters` to the service's file path, with an empty
// reply and no other parameters.
void PrepareGetRequest(net::HttpSession& session, std::string_view parameters);
// The same with "f=<index>".
void PrepareFileRequest(net::HttpSession& session, std::int64_t index);

enum class Reception {
    Received,        // the whole reply arrived
    TransferFailed,  // the transfer failed
    OutOfBounds,     // shorter than kMinimumReply, or cut off once it grew past the bound
    WriteFailed,     // the staging file could not be created or written
};

// Shortest reply that can carry a file: the prefix and one byte.
inline constexpr std::int64_t kMinimumReply = 3;

struct ReceivedReply {
    Reception reception = Reception::TransferFailed;
    std::int64_t length = 0;  // bytes received, prefix included
    bool prefixOk = false;    // the reply begins with "BF"
    // MD5 of the bytes after the prefix, computed as they went to the staging file.
    std::optional<std::array<std::uint8_t, 16>> digest;
    // Their SHA-256 instead, when asked for: what the vendor's manifest gives for the file.
    std::optional<digest::Sha256Digest> sha256;
    // The reply went on after kept bytes; the length and the digests cover the whole file.
    bool resumed = false;
    // A transfer that failed left the bytes it received in the staging file, to go on from.
    bool partialLeft = false;
    // Where the reply lies: kStagingPath, or the staging file of a transfer run beside it.
    std::string staging = kStagingPath;
    // With WriteFailed: the system's error of the staging file's open, write or close.
    int fileError = 0;
};

// Runs the prepared request into the staging file, accepting at most `maxReplyBytes`, taking
// the MD5 while receiving; with `sha256`, the SHA-256 in its place (the signed manifest is in
// force: its digest is the check, and one digest keeps the download at the speed of one).
// The transfer has the deadline of a file of `fileSize` bytes (see net::TransferLimits). With
// `keptBytes` the staging file already holds that many bytes of the file and the request asks
// for the rest; an answer that is not exactly the rest starts the file over. A failed transfer
// that received part of a file with the right prefix leaves it in the staging file
// (partialLeft); every other failure removes the staging file.
ReceivedReply ReceiveIntoStaging(net::HttpSession& session, std::uint64_t maxReplyBytes,
                                 bool sha256 = false, std::int64_t keptBytes = 0,
                                 std::uint64_t fileSize = 0);

// The same from the start in two halves, for a transfer that runs beside others into a staging
// file of its own: the session readied, and the reply taken once the transfer ended.
void BeginStaging(net::HttpSession& session, const std::string& staging,
                  std::uint64_t maxReplyBytes, bool sha256, std::uint64_t fileSize);
ReceivedReply TakeStagedReply(const net::HttpSession& session, const std::string& staging,
                              net::TransferResult result);

enum class Installation {
    Installed,
    FolderFailed,  // a folder on the way cannot be made, or the name may not be used on the card
    FileFailed,    // the staged file cannot be moved over `name`
};

// Makes the folders on the way and moves the staging file over the record's card file in one
// step. A name that could leave the card is refused before anything is made. On failure the
// staging file is removed and the card keeps its old file, and `error` (when given) gets the
// system's error of the step that failed (0 for a refused name).
Installation InstallStagedFile(const UpdateFileRecord& record,
                               const std::string& staging = kStagingPath, int* error = nullptr);

// Removes the staging file if there is one. A failure is ignored.
void RemoveStagingFile(const std::string& staging = kStagingPath);

}  // namespace zem::update
