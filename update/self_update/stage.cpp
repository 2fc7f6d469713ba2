#include "update/self_update/stage.h"

#include <algorithm>
#include <memory>
#include <new>

#include "app/format_text.h"
#include "app/message_catalog.h"
#include "app/messages.h"
#include "digest/file_digest.h"
#include "platform/files.h"

namespace zem::update::self_update {
namespace {

// The copy goes through a buffer of at most this size: memory does not grow with the file.
constexpr std::size_t kCopyChunk = 1 << 20;
// The number shown in kCannotCreateFile: which of the two files failed.
constexpr int kUpdaterCopyUnreadable = 1;
constexpr int kNewClientNotCreated = 2;

void ShowCannotCreate(int which) {
    app::ShowText(app::FormatText(app::GetMessageText(app::msg::kCannotCreateFile), which),
                  platform::kMbOk);
}

// Copies exactly `size` bytes; an empty copy counts as a short read.
Staging CopyBytes(platform::File& in, platform::File& out, std::int64_t size, char* buffer,
                  std::size_t bufferSize) {
    if (size == 0) return Staging::ShortRead;
    for (std::int64_t left = size; left > 0;) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(left, bufferSize));
        const std::int64_t got = in.Read(buffer, want);
        if (got <= 0) return Staging::ShortRead;
        if (!out.Write(buffer, static_cast<std::size_t>(got))) return Staging::ShortWrite;
        left -= got;
    }
    // A failed flush means the bytes did not all reach the card.
    return out.Close() ? Staging::Staged : Staging::ShortWrite;
}

}  // namespace

Staging StageUpdaterCopy() {
    const std::int64_t size = digest::QueryFileSize(kUpdaterCopyName);
    if (size < 0) return Staging::NoCopy;
    auto in = platform::File::Open(kUpdaterCopyName, platform::File::Mode::Read);
    if (!in) {
        ShowCannotCreate(kUpdaterCopyUnreadable);
        return Staging::OpenFailed;
    }
    // Whatever is at that name goes first, a link itself and not what it points to, so the
    // copy is always a file of its own on the card.
    platform::DeleteFileAt(kNewClientName);
    auto out = platform::File::Open(kNewClientName, platform::File::Mode::CreateNew);
    if (!out) {
        ShowCannotCreate(kNewClientNotCreated);
        return Staging::OpenFailed;
    }
    const std::size_t bufferSize =
        static_cast<std::size_t>(std::clamp<std::int64_t>(size, 1, kCopyChunk));
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[bufferSize]);
    Staging result = Staging::OpenFailed;
    if (buffer) result = CopyBytes(*in, *out, size, buffer.get(), bufferSize);
    if (result != Staging::Staged) {
        // No half-written client is left for anyone to start.
        out.reset();
        platform::DeleteFileAt(kNewClientName);
    }
    if (!buffer) app::ShowMessage(app::msg::kMemoryError);
    return result;
}

}  // namespace zem::update::self_update
