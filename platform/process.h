// Starting another program. Any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zem::platform {

// Starts `program` (a card path or native path; relative ones below the working directory)
// with `arguments`, in the current working directory, without waiting. A bare name is the
// file in the working directory; it is never looked up on the search path, where another
// program of that name could stand. False when it is no file or could not be started.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments);

// What StartProgram does instead of starting the program, e.g. a test harness recording the
// starts; an empty function gives back the real start.
using ProgramStarter =
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;
void SetProgramStarter(ProgramStarter starter);

namespace detail {
// For the OS implementations of StartProgram: what the stand-in gave, when one is set.
std::optional<bool> StartThroughStandIn(const std::string& program,
                                        const std::vector<std::string>& arguments);
}  // namespace detail

}  // namespace zem::platform
