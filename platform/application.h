// The program's entry into the UI implementation.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zem::platform {

// Sets up the UI implementation, runs `instance` on the window thread with the arguments
// after the program name, and returns the process exit code once it has returned.
int RunApplication(int argc, char** argv,
                   const std::function<void(const std::vector<std::string>& arguments)>& instance);

}  // namespace zem::platform
