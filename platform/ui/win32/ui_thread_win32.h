// The window thread: the thread that runs the application. Work for it from other threads is
// sent to a message-only window of that thread, which runs it inside whatever message loop the
// thread is in at the time (the main window's or a modal one).
#pragma once

namespace zem::platform::win32::ui {

// Window thread, once, before the program's instance runs; and its end.
void StartUiThread();
void StopUiThread();

}  // namespace zem::platform::win32::ui
