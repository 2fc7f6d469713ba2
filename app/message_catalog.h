// Every text the user sees, by number, in English and Japanese. The language is chosen once
// from the user's interface language; the tables are constant, so any thread may look up.
#pragma once

#include <cstdint>

namespace zem::platform {
class Dialog;
}

namespace zem::app {

// 0 ends a table; unknown numbers yield the empty text.
using MessageId = std::int32_t;

struct MessageEntry {
    MessageId id;
    const char* text;  // UTF-8
};

// One row of a caption table; a table ends with a row whose messageId is 0.
struct CaptionEntry {
    int controlId;
    MessageId messageId;
};

// Any thread. Never null; "" for 0, negative and unknown numbers.
const char* GetMessageText(MessageId id);

// Window thread. Sets each control's caption; rows naming a missing control are skipped.
void ApplyCaptionTable(const CaptionEntry* table, platform::Dialog& dialog);

// Any thread. The user's interface language as a Windows language id, read once; 0x0411
// selects the Japanese table, every other value the English one.
std::uint16_t UiLanguageId();

// Tests only, before any worker runs: forces the language (0 reads the user's again).
void SetUiLanguageIdForTesting(std::uint16_t languageId);

}  // namespace zem::app
