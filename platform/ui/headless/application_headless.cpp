// RunApplication without a screen: the calling thread is the window thread.
#include <memory>

#include "platform/application.h"
#include "platform/ui/headless/headless_ui.h"
#include "platform/ui/headless/ui_state.h"

namespace zem::platform {

int RunApplication(int argc, char** argv,
                   const std::function<void(const std::vector<std::string>& arguments)>& instance) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    // A test that made a harness keeps it; otherwise this thread becomes the window thread.
    std::unique_ptr<headless::Harness> harness;
    if (!headless::UiState::Get().HasWindowThread())
        harness = std::make_unique<headless::Harness>();
    instance(arguments);
    return 0;
}

}  // namespace zem::platform
