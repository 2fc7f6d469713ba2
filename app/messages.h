// The catalog's messages by name, and the ways they reach the user: a status line, a message
// box, or both. The texts themselves are in message_catalog.cpp.
#pragma once

#include <string>

#include "app/message_catalog.h"
#include "platform/window_types.h"

namespace zem::app {

namespace msg {
inline constexpr MessageId kWindowTitle = 1;  // "%s ... ( v %s )"
inline constexpr MessageId kRegistrationTitle = 11;
inline constexpr MessageId kNeedCredentials = 39;
inline constexpr MessageId kConnecting = 40;
inline constexpr MessageId kCannotConnect = 41;
inline constexpr MessageId kInvalidResponse = 42;
inline constexpr MessageId kConfirmationPending = 43;
inline constexpr MessageId kRegistrationNotSent = 44;
inline constexpr MessageId kRegistrationIncomplete = 45;
inline constexpr MessageId kCheckEmail = 46;
inline constexpr MessageId kRegistrationRequired = 47;
inline constexpr MessageId kIncorrectLogin = 49;
inline constexpr MessageId kUpToDate = 50;
inline constexpr MessageId kDownloadingClient = 52;
inline constexpr MessageId kDownloadError = 53;
inline constexpr MessageId kMemoryError = 54;
inline constexpr MessageId kTransferFailed = 55;     // "(1)"
inline constexpr MessageId kLengthOutOfBounds = 56;  // "(2)"
inline constexpr MessageId kPrefixMissing = 57;      // "(3)"
inline constexpr MessageId kCannotCreateFile = 58;   // "%d"
inline constexpr MessageId kBytesReceived = 59;      // "%d"
inline constexpr MessageId kStatusOk = 60;
inline constexpr MessageId kStatusError = 61;
inline constexpr MessageId kUpdateFailed = 62;
inline constexpr MessageId kUpdateComplete = 64;
inline constexpr MessageId kDownloadingFile = 65;
inline constexpr MessageId kDownloadingManual = 67;
inline constexpr MessageId kCannotSaveFile = 68;
inline constexpr MessageId kFillAllFields = 69;
inline constexpr MessageId kClientUpdateNeeded = 70;
inline constexpr MessageId kFilesUnit = 71;
inline constexpr MessageId kPolicyTitle = 72;
inline constexpr MessageId kAccept = 73;
inline constexpr MessageId kViewPolicy = 74;
inline constexpr MessageId kDeny = 75;
inline constexpr MessageId kReviewPolicy = 76;
inline constexpr MessageId kPolicyOpenFailed = 77;
inline constexpr MessageId kServerError404 = 78;
inline constexpr MessageId kKilobytesUnit = 79;
inline constexpr MessageId kManualSaved = 80;
inline constexpr MessageId kManualFailed = 81;
inline constexpr MessageId kClientNotVerified = 82;
// Refusals of the vendor's signed catalog manifest and of what disagrees with it.
inline constexpr MessageId kCatalogNotAuthentic = 83;  // contact the vendor
inline constexpr MessageId kCatalogExpired = 84;       // later, or the PC's clock
inline constexpr MessageId kCatalogOlder = 85;         // the network, then the vendor
inline constexpr MessageId kCatalogMissing = 86;       // the network
inline constexpr MessageId kListNotSigned = 87;        // followed by the file's name
inline constexpr MessageId kFileNotSigned = 88;        // followed by the file's name
inline constexpr MessageId kClientNotSigned = 89;
inline constexpr MessageId kCertificateRefused = 90;
inline constexpr MessageId kListLeavesOutSigned = 91;  // followed by the file's name
// The folder the program runs from is not a card: "%d" files would be added to it.
inline constexpr MessageId kNotACardFolder = 92;
inline constexpr MessageId kUpdateThisFolder = 93;
inline constexpr MessageId kNotACardRefused = 94;
inline constexpr MessageId kNoSerialInPassIni = 95;
// A card file that cannot be written: "%s" (its name), then the reason after the separator.
inline constexpr MessageId kCannotWriteFile = 96;
inline constexpr MessageId kReasonSeparator = 97;
inline constexpr MessageId kNoSpaceLeft = 98;
inline constexpr MessageId kWriteProtected = 99;
inline constexpr MessageId kAccessDenied = 100;
inline constexpr MessageId kFileInUse = 101;
inline constexpr MessageId kPathTooLong = 102;
inline constexpr MessageId kJobCancelled = 103;  // the status line after a cancelled job
inline constexpr MessageId kAlreadyRunning = 104;
// The main window's Exit, and its caption while a job runs.
inline constexpr MessageId kExitCaption = 2;
inline constexpr MessageId kCancelCaption = 13;
}  // namespace msg

// What a request that found no service shows: kCertificateRefused when https refused the
// server's certificate (not the same as a server that is down), otherwise kCannotConnect.
MessageId CannotConnectMessage(int transferResult);

// Any thread. The message's text in the user's language.
std::string MessageText(MessageId id);

// An unattended run (the switch "q") shows no box: each text goes to the status instead and
// the box gives what closing it would (No, OK). Set before the window opens.
void SetUnattended(bool unattended);
bool Unattended();
// What closing a box of `flags` gives: No for a question, OK otherwise.
int ClosedBoxAnswer(unsigned flags);

// Any thread. A message box with the message's text; returns the button pressed.
int ShowMessage(MessageId id, unsigned flags = platform::kMbOk);
// The same with a text of the caller's.
int ShowText(const std::string& text, unsigned flags = platform::kMbOk);

// The message with its "%d" filled with `number`. Done here rather than by printf, so that a
// size above 2 GiB still shows as itself.
std::string MessageWithNumber(MessageId id, long long number);

}  // namespace zem::app
