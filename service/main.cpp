// zem-service: the reference update service, and its account administration.
#include <iostream>
#include <string>
#include <vector>

#include "service/admin_commands.h"
#include "service/command_line.h"
#include "service/serve_command.h"

int main(int argc, char** argv) {
    using namespace zem::service;
    std::vector<std::string> args(argv + 1, argv + argc);
    ParsedCommand parsed = ParseCommandLine(args);
    if (!parsed.command) {
        std::cerr << "zem-service: " << parsed.error << "\n" << UsageText();
        return 2;
    }
    const Command& command = *parsed.command;
    if (auto* serve = std::get_if<ServeCommand>(&command)) return RunServe(*serve);
    if (auto* add = std::get_if<AccountAddCommand>(&command)) {
        return RunAccountAdd(*add, std::cin, std::cout, std::cerr);
    }
    if (auto* confirm = std::get_if<AccountConfirmCommand>(&command)) {
        return RunAccountConfirm(*confirm, std::cout, std::cerr);
    }
    return RunAccountList(std::get<AccountListCommand>(command), std::cout, std::cerr);
}
