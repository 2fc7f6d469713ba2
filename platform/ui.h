// What the UI implementation offers besides dialogs. Every call may come from any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/window_types.h"

namespace zem::platform {

// The calls that wait for the user (ShowMessageBox, ShowSaveDialog, Dialog::DoModal) block
// their caller until the user answered, from any thread. The thread they run on is the
// screen's, and each screen says which:
enum class ModalThread {
    WindowThread,  // Qt, headless: handed to the window thread while the caller waits
    CallerThread,  // Win32: on the calling thread itself, as the system's boxes and dialogs
                   // run there; a worker's box is owned by the innermost open dialog
};
ModalThread WhereModalsRun();

// Runs `task` on the window thread and returns when it has run (at once on that thread).
void RunOnUiThread(const std::function<void()>& task);
bool IsUiThread();

// The application's message box: `flags` are kMb* buttons and icon; returns kIdOk, kIdYes, ...
// The caption is the application's.
int ShowMessageBox(const std::string& text, unsigned flags);

struct SaveFileRequest {
    std::string defaultName;       // file name offered to the user
    std::string filter;            // "Description (*.ext)|*.ext||" as a Windows filter string
    std::string defaultExtension;  // empty: none
    bool promptOverwrite = true;
    bool keepWorkingDirectory = true;
    std::string initialFolder{};  // where the dialog opens (native); empty: the working one
};
// The user's Documents folder (native path, UTF-8); empty when the system names none.
std::string UserDocumentsFolder();
// The chosen full path (native, UTF-8), or nothing when the user cancelled.
std::optional<std::string> ShowSaveDialog(const SaveFileRequest& request);

// The shell's "open" of a file or URL with the desktop's default program.
bool ShellOpen(const std::string& target);

}  // namespace zem::platform
