// The program's dialog templates.
#pragma once

#include "platform/dialog_template.h"

namespace zem::res {

const platform::DialogTemplate& MainDialogTemplate();          // 102
const platform::DialogTemplate& RegistrationDialogTemplate();  // 129
const platform::DialogTemplate& ConsentDialogTemplate();       // 131

}  // namespace zem::res
