// The account administration commands. Main thread; the results are exit codes
// (0 done, 1 refused or failed).
#pragma once

#include <istream>
#include <ostream>

#include "service/command_line.h"

namespace zem::service {

int RunAccountAdd(const AccountAddCommand& command, std::istream& in, std::ostream& out,
                  std::ostream& err);
int RunAccountConfirm(const AccountConfirmCommand& command, std::ostream& out, std::ostream& err);
int RunAccountList(const AccountListCommand& command, std::ostream& out, std::ostream& err);

}  // namespace zem::service
