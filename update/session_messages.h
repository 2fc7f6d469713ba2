// The catalog messages of the update and the three ways they reach the user: a status line,
// a message box, or both. Update worker thread.
#pragma once

#include <string>

#include "app/message_catalog.h"
#include "app/worker_job.h"
#include "platform/window_types.h"

namespace zem::update {

namespace msg {
inline constexpr app::MessageId kNeedCredentials = 39;
inline constexpr app::MessageId kConnecting = 40;
inline constexpr app::MessageId kCannotConnect = 41;
inline constexpr app::MessageId kInvalidResponse = 42;
inline constexpr app::MessageId kConfirmationPending = 43;
inline constexpr app::MessageId kRegistrationNotSent = 44;
inline constexpr app::MessageId kRegistrationIncomplete = 45;
inline constexpr app::MessageId kCheckEmail = 46;
inline constexpr app::MessageId kRegistrationRequired = 47;
inline constexpr app::MessageId kIncorrectLogin = 49;
inline constexpr app::MessageId kUpToDate = 50;
inline constexpr app::MessageId kDownloadingClient = 52;
inline constexpr app::MessageId kClientDownloadError = 53;
inline constexpr app::MessageId kMemoryError = 54;
inline constexpr app::MessageId kTransferFailed = 55;     // "(1)"
inline constexpr app::MessageId kLengthOutOfBounds = 56;  // "(2)"
inline constexpr app::MessageId kPrefixMissing = 57;      // "(3)"
inline constexpr app::MessageId kCannotCreateFile = 58;   // "%d"
inline constexpr app::MessageId kBytesReceived = 59;      // "%d"
inline constexpr app::MessageId kStatusOk = 60;
inline constexpr app::MessageId kStatusError = 61;
inline constexpr app::MessageId kUpdateFailed = 62;
inline constexpr app::MessageId kUpdateComplete = 64;
inline constexpr app::MessageId kDownloadingFile = 65;
inline constexpr app::MessageId kFilesUnit = 71;
}  // namespace msg

// Not a catalog message: shown when the record table cannot be had.
inline constexpr const char* kNoMemoryForTable = "Internal Error #1";

// The message's text in the user's language.
std::string MessageText(app::MessageId id);

// Appends the message to the status box and waits until the window shows it.
void AppendMessage(const app::WorkerJob& job, app::MessageId id);

// A message box with the message's text; returns the button pressed.
int ShowMessage(app::MessageId id, unsigned flags = platform::kMbOk);
// The same with a text of the caller's.
int ShowText(const std::string& text, unsigned flags = platform::kMbOk);

// The message with its "%d" filled with `number`. Done here rather than by printf, so that a
// size above 2 GiB still shows as itself.
std::string MessageWithNumber(app::MessageId id, long long number);

// "Cannot create file (%d)" with `number`, OK and no icon.
void ShowCannotCreateFile(long long number);

}  // namespace zem::update
