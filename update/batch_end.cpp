#include "update/batch_end.h"

#include "app/plovik_dlg.h"
#include "platform/system.h"

namespace zem::update {

void EndBatchRun(app::CPlovikDlg& window) {
    platform::SleepMilliseconds(kRestartPauseMs);
    window.EndDialog(0);
}

}  // namespace zem::update
