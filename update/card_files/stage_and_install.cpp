#include "update/card_files/stage_and_install.h"

#include <string>

#include "net/http_session.h"
#include "net/service_interface.h"
#include "platform/files.h"
#include "update/list/create_folder_path.h"
#include "update/list/update_file_record.h"

namespace zem::update {
namespace {

Reception Classify(net::TransferResult result, std::int64_t length) {
    switch (result) {
        case net::kTransferOk:
            return length < kMinimumReply ? Reception::OutOfBounds : Reception::Received;
        case net::kTransferReplyTooLong:
            return Reception::OutOfBounds;
        case net::kTransferWriteError:
            // With a reply file this is the card: the staging file failed to open or write.
            return Reception::WriteFailed;
        default:
            return Reception::TransferFailed;
    }
}

ReceivedReply TakeReply(const net::HttpSession& session, const std::string& staging,
                        net::TransferResult result, std::int64_t keptBytes) {
    ReceivedReply reply;
    reply.staging = staging;
    reply.resumed = session.ReplyResumed();
    // A resumed answer carries no prefix: it was checked when the kept bytes arrived.
    reply.length = session.ReplyLength() + session.StreamedLength() +
                   (reply.resumed ? static_cast<std::int64_t>(kFilePrefixBytes) : 0);
    reply.digest = session.StreamedDigest();
    reply.sha256 = session.StreamedSha256();
    reply.reception = Classify(result, reply.length);
    if (reply.reception == Reception::WriteFailed) reply.fileError = session.ReplyFileError();
    reply.prefixOk =
        reply.resumed || session.Reply().substr(0, kFilePrefixBytes) == net::kFilePrefix;
    // A cut before the answer's first byte leaves the kept bytes as they were.
    const bool untouched = keptBytes > 0 && session.ReplyLength() == 0 && !reply.resumed &&
                           session.StreamedLength() == 0;
    const std::int64_t left = untouched ? keptBytes : session.StreamedLength();
    reply.partialLeft = reply.reception == Reception::TransferFailed &&
                        (reply.prefixOk || untouched) && left > 0 &&
                        platform::FileSize64(staging) == left;
    if (untouched) reply.length = left + static_cast<std::int64_t>(kFilePrefixBytes);
    if (reply.reception != Reception::Received && !reply.partialLeft) RemoveStagingFile(staging);
    return reply;
}

}  // namespace

void PrepareGetRequest(net::HttpSession& session, std::string_view parameters) {
    session.ClearReply();
    session.ClearParams();
    session.SetUrl(net::ServiceUrl(net::kGetPath));
    session.AddParam(parameters);
}

void PrepareFileRequest(net::HttpSession& session, std::int64_t index) {
    PrepareGetRequest(session, "f=" + std::to_string(index));
}

ReceivedReply ReceiveIntoStaging(net::HttpSession& session, std::uint64_t maxReplyBytes,
                                 bool sha256, std::int64_t keptBytes, std::uint64_t fileSize) {
    // A link left at the staging name goes when the reply file is created in its place.
    session.SetReplyLimit(static_cast<std::int64_t>(maxReplyBytes));
    session.SetReplyFile(kStagingPath, kFilePrefixBytes, /*digest=*/!sha256, sha256);
    // The whole file's time, resumed or not: a service that ignores the range sends it all.
    session.SetReplyDeadline(static_cast<std::int64_t>(fileSize + kFilePrefixBytes));
    if (keptBytes > 0) {
        session.ResumeReplyFile(keptBytes, static_cast<std::int64_t>(fileSize + kFilePrefixBytes));
    }
    return TakeReply(session, kStagingPath, session.Perform(), keptBytes);
}

void BeginStaging(net::HttpSession& session, const std::string& staging,
                  std::uint64_t maxReplyBytes, bool sha256, std::uint64_t fileSize) {
    // As above: whatever is at the staging name goes when the reply file is created.
    session.SetReplyLimit(static_cast<std::int64_t>(maxReplyBytes));
    session.SetReplyFile(staging, kFilePrefixBytes, /*digest=*/!sha256, sha256);
    session.SetReplyDeadline(static_cast<std::int64_t>(fileSize + kFilePrefixBytes));
}

ReceivedReply TakeStagedReply(const net::HttpSession& session, const std::string& staging,
                              net::TransferResult result) {
    return TakeReply(session, staging, result, 0);
}

Installation InstallStagedFile(const UpdateFileRecord& record, const std::string& staging,
                               int* error) {
    const std::string name(NameOf(record));
    Installation outcome = Installation::Installed;
    int failure = 0;
    if (!IsUsableName(record) || HasLinkedFolder(name)) {
        outcome = Installation::FolderFailed;
    } else if (CreateFolderPath(name) != 0) {
        outcome = Installation::FolderFailed;
        failure = platform::LastFileError();
    } else if (!platform::RenameReplace(staging, name)) {
        outcome = Installation::FileFailed;
        failure = platform::LastFileError();
    }
    if (error) *error = failure;
    if (outcome != Installation::Installed) RemoveStagingFile(staging);
    return outcome;
}

void RemoveStagingFile(const std::string& staging) {
    // Looks at the name itself, so that a dangling link goes too.
    if (platform::PathExists(staging) || platform::IsLink(staging)) {
        platform::DeleteFileAt(staging);
    }
}

}  // namespace zem::update
