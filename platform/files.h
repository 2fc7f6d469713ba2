// File-system operations on card paths. A card path is UTF-8 with backslashes as separators
// ("Support\updater\zem.exe"), relative to the working directory unless absolute; native
// paths are accepted too. Only this layer turns them into native paths. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zem::platform {

std::string NativePath(const std::string& cardPath);

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
// True when the path's last part is itself a link: a symbolic link, or on Windows any
// reparse point (a junction too). False when nothing is there.
bool IsLink(const std::string& path);
// Size in bytes, -1 when the file is missing or is not a regular file.
std::int64_t FileSize64(const std::string& path);

// One level; false when it cannot be made or already exists (as on Windows).
bool CreateDirectoryAt(const std::string& path);

// A file stands alone at its path when it is a regular file under that name only: not a
// symbolic link or other reparse point, not one of several names of one file (a hard link),
// and where the folder holding the name keeps it (its final path is that folder's and the
// name, on the folder's own volume). Whoever writes the card can plant any of these at a name
// the program deletes, renames, appends to or uploads, to lead it off the card. So each of
// these operations opens the path without following a link and judges that open handle, then
// acts through the handle, so that nothing swapped in at the name in between is acted on.
// A refusal is a failure; nothing else is done at the path.

// Renames only a file that stands alone at `from`; fails when `to` exists, as a Windows
// rename does.
bool RenameNoReplace(const std::string& from, const std::string& to);
// Renames only a file that stands alone at `from`, replacing `to` in one step when it exists
// (for moving a finished file into place).
bool RenameReplace(const std::string& from, const std::string& to);
bool CopyFileTo(const std::string& from, const std::string& to, bool failIfExists);
// Removes the name and nothing it leads to: a link (symbolic, reparse point, hard) goes as the
// link itself, never its target. Where the system follows a link when it opens it (Wine does
// with a host's symbolic link, which it reports as a plain file), a new empty file of the
// program's own replaces the link at the name first and then goes. Never a folder.
bool DeleteFileAt(const std::string& path);
bool RemoveDirectoryAt(const std::string& path);  // empty folders only

// While one lives (on any thread), the place of each folder the file judgements above look at
// is found once: a file in it is then judged against that first place. A folder put elsewhere
// since (a link at its name) thus only makes the judgement stricter. An update's run judges
// many files in the same few folders.
class FolderPlaceMemory {
  public:
    FolderPlaceMemory();
    ~FolderPlaceMemory();
    FolderPlaceMemory(const FolderPlaceMemory&) = delete;
    FolderPlaceMemory& operator=(const FolderPlaceMemory&) = delete;
};
bool SetExecutable(const std::string& path);

struct DirEntry {
    std::string name;  // UTF-8, no folder
    bool isDirectory = false;
    bool isHidden = false;  // dot files on POSIX
    bool isLink = false;    // a symbolic link (isDirectory then describes its target)
};
// Entries of a folder without "." and "..", in the order the system gives them;
// nothing when the folder cannot be read.
std::optional<std::vector<DirEntry>> ListDirectory(const std::string& path);

// An open file. Every failure is reported; Close reports a failed flush.
class File {
  public:
    // CreateNew opens for writing a file it creates itself: it fails when anything, a link
    // included, is already at the path (for files in folders that others can write to).
    // AppendExisting writes after the end of a file that is already there and stands alone at
    // its path (see above): a kept partial download goes on where it stopped. ReadOwn reads
    // only such a file: one of the program's own that it sends away (a log) or trusts (kept
    // bytes and their record).
    enum class Mode { Read, ReadOwn, WriteTruncate, CreateNew, AppendExisting };
    static std::unique_ptr<File> Open(const std::string& path, Mode mode);
    virtual ~File() = default;
    // Bytes read (0 at the end), or -1 on error.
    virtual std::int64_t Read(void* buffer, std::size_t size) = 0;
    virtual bool Write(const void* data, std::size_t size) = 0;
    // Pushes what was written through to the medium, so that a rename after it never names
    // data a power cut or a pulled card could still lose.
    virtual bool Flush() = 0;
    virtual bool Close() = 0;  // also called by the destructor when still open
    // Advice for a file about to be read whole from its start: the system may read ahead
    // while the caller works on what it has. Changes nothing else.
    virtual void ExpectWholeRead() {}
    // Size in bytes of a file opened for reading (Read or ReadOwn), as it was when opened; -1 when
    // it is not a regular file or cannot be examined.
    virtual std::int64_t Size() { return -1; }
    // Moves the position of a file opened for reading to `offset` bytes from its start; false
    // when it cannot.
    virtual bool SeekTo(std::int64_t /*offset*/) { return false; }
};

// The system's error number (errno on POSIX) of the last operation above that failed on the
// calling thread; an injected fault reports EIO. Only meaningful right after the failure.
int LastFileError();

// What a LastFileError means for the user of a card.
enum class FileErrorKind { NoSpace, WriteProtected, AccessDenied, InUse, PathTooLong, Other };
FileErrorKind ClassifyFileError(int error);
// The system's own description of the error (UTF-8, in the user's language where the system
// has it), without a line end; empty for 0.
std::string FileErrorText(int error);

// Fault injection for tests (CI runs as root, so permissions cannot make an operation fail).
enum class FileOp {
    Open,
    Read,
    Write,
    Close,
    Rename,
    Delete,
    RemoveDirectory,
    CreateDirectory,
    Copy,
    List,
    Flush
};
// Returns true to make the operation on that (native) path fail. Null clears it.
using FileFaultHook = std::function<bool(FileOp op, const std::string& nativePath)>;
void SetFileFaultHook(FileFaultHook hook);
// The system's error of that kind is what an injected fault then reports (Other: an I/O
// error, as without it).
void SetInjectedFileError(FileErrorKind kind);

namespace detail {
// Whether the hook makes `op` on `nativePath` fail; when it does, the injected kind's system
// error is the calling thread's LastFileError, as a real failure would leave it. Each OS
// implementation has it; the portable operations (files.cpp) ask it too.
bool InjectedFailure(FileOp op, const std::string& nativePath);
}  // namespace detail

}  // namespace zem::platform
