// What the Qt implementation sets up on the application object, shared by the program's
// entry (RunApplication) and by tests that make their own QApplication. Window thread only.
#pragma once

class QApplication;

namespace zem::platform::qt {

// The caption of every message box.
inline constexpr const char* kApplicationName = "ZEM";

// Name, widget style and the default font of message boxes and file dialogs.
void SetUpApplication(QApplication& app);

}  // namespace zem::platform::qt
