// What the UI implementation offers besides dialogs. Every call may come from any thread;
// those that wait for the user run on the window thread while the caller blocks.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_types.h"

namespace zem::platform {

// Runs `task` on the window thread and returns when it has run (at once on that thread).
void RunOnUiThread(const std::function<void()>& task);
bool IsUiThread();

// Runs `task`, which shows a modal window and waits for the user, on the thread where this UI
// shows such windows, and returns when it has run: Qt and headless hand it to the window
// thread while the caller waits; Win32 runs it on the caller's own thread, which then owns
// the dialog, as the system's modal calls do.
void RunModalTask(const std::function<void()>& task);

// The application's message box: `flags` are kMb* buttons and icon; returns kIdOk, kIdYes, ...
// The caption is the application's.
int ShowMessageBox(const std::string& text, unsigned flags);

struct SaveFileRequest {
    std::string defaultName;       // file name offered to the user
    std::string filter;            // "Description (*.ext)|*.ext||" as a Windows filter string
    std::string defaultExtension;  // empty: none
    bool promptOverwrite = true;
    bool keepWorkingDirectory = true;
};
// The chosen full path (native, UTF-8), or nothing when the user cancelled.
std::optional<std::string> ShowSaveDialog(const SaveFileRequest& request);

// The shell's "open" of a file or URL with the desktop's default program.
bool ShellOpen(const std::string& target);

// Starts `program` with `arguments`, in the current working directory, without waiting.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace zem::platform
