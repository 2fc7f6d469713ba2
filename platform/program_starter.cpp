// StartProgram's stand-in for tests, kept once for every OS implementation.
#include <mutex>
#include <optional>
#include <utility>

#include "platform/process.h"

namespace zem::platform {
namespace {

std::mutex g_starterMutex;
ProgramStarter g_starter;

}  // namespace

void SetProgramStarter(ProgramStarter starter) {
    std::lock_guard lock(g_starterMutex);
    g_starter = std::move(starter);
}

namespace detail {

std::optional<bool> StartThroughStandIn(const std::string& program,
                                        const std::vector<std::string>& arguments) {
    ProgramStarter starter;
    {
        std::lock_guard lock(g_starterMutex);
        starter = g_starter;
    }
    if (!starter) return std::nullopt;
    return starter(program, arguments);
}

}  // namespace detail
}  // namespace zem::platform
