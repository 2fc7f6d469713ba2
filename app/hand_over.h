// How the update's end reaches the window: the value WM_RESTART_CLIENT carries in wParam.
#pragma once

#include "platform/window_types.h"

namespace zem::app {

enum class HandOver : platform::WParam {
    EndBatchRun = 0,            // close with the batch job's exit code (lParam)
    StartDownloadedClient = 1,  // verify "new_zem.exe", start it and close
    StartUpdaterCopy = 2,       // stage the card's updater copy as "new_zem.exe", then as above
};

// A value that names none of them asks for a new client too: it is started only once checked.
inline HandOver HandOverOf(platform::WParam wParam) {
    switch (static_cast<HandOver>(wParam)) {
        case HandOver::EndBatchRun:
        case HandOver::StartUpdaterCopy:
            return static_cast<HandOver>(wParam);
        default:
            return HandOver::StartDownloadedClient;
    }
}

inline platform::WParam WParamOf(HandOver handOver) {
    return static_cast<platform::WParam>(handOver);
}

}  // namespace zem::app
