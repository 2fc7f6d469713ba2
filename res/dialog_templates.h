// The program's dialog templates.
#pragma once

#include "platform/dialog_template.h"

namespace zem::res {

const platform::DialogTemplate& MainDialogTemplate();  // 102

}  // namespace zem::res
