#include "platform/dialog.h"

#include "platform/ui.h"

namespace zem::platform {

int Dialog::DoModal() {
    int result = kIdCancel;
    RunModalTask([&] {
        auto host = CreateDialogHost(template_, *this);
        result = host->RunModal();
        HandleClosed();
    });
    return result;
}

}  // namespace zem::platform
