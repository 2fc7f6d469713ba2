// The update service's answer to the manual request, taken through the main window's "Download
// user manual" button, its worker thread and libcurl: an answer that begins with
// "PDF AT: http://" leads to the save dialog with the default name, then to the saved PDF; any
// other is "Invalid Response" after " OK". The save dialog is answered with a path on the card.
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "device/manual_download.h"
#include "fuzz/window_job_fuzz_support.h"
#include "platform/window_types.h"

namespace {

using namespace zem;

constexpr std::string_view kPrefix = "PDF AT: http://";
constexpr std::size_t kUrlOffset = 8;  // after "PDF AT: "
constexpr std::size_t kMaxUrlBytes = 499;
constexpr std::string_view kManualPath = "/script/manual.php";
const std::string kPdf = "%PDF-1.4 fuzzed manual\n%%EOF\n";
const std::string kSavedName = "saved.pdf";

void CheckOneBox(const fuzz::PressOutcome& run, app::MessageId id) {
    ZEM_FUZZ_CHECK(run.boxes.size() == 1);
    ZEM_FUZZ_CHECK(run.boxes[0].text == fuzz::Message(id));
    ZEM_FUZZ_CHECK(run.boxes[0].flags == platform::kMbOk);
}

std::optional<std::string> ReadCardFile(const std::string& name) {
    std::ifstream in(fuzz::WindowJobWorld::Get().CardPath(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text after the last "/" with at least three bytes behind it, else the whole answer.
std::string_view LastSegment(std::string_view answer) {
    for (std::size_t i = answer.size(); i-- > 0;) {
        if (answer[i] == '/' && answer.size() - i - 1 >= 3) return answer.substr(i + 1);
    }
    return answer;
}

void CheckDefaultName(std::string_view answer, const std::string& offered) {
    ZEM_FUZZ_CHECK(offered == device::DefaultManualFileName(answer));
    ZEM_FUZZ_CHECK(fuzz::IsValidUtf8(offered));
    ZEM_FUZZ_CHECK(fuzz::Utf16Units(offered) <= 99);
    std::string_view segment = LastSegment(answer);
    if (fuzz::IsValidUtf8(segment) && fuzz::Utf16Units(segment) <= 99) {
        ZEM_FUZZ_CHECK(offered == segment);
    }
}

void CheckSaved(std::string_view answer, const fuzz::PressOutcome& run,
                const std::string& downloading) {
    ZEM_FUZZ_CHECK(run.boxes.empty());
    ZEM_FUZZ_CHECK(run.saveDialogs.size() == 1);
    const platform::SaveFileRequest& request = run.saveDialogs[0].request;
    CheckDefaultName(answer, request.defaultName);
    ZEM_FUZZ_CHECK(request.filter == "PDF Document (*.pdf)|*.pdf||");
    ZEM_FUZZ_CHECK(request.defaultExtension == "pdf");
    ZEM_FUZZ_CHECK(request.promptOverwrite && request.keepWorkingDirectory);

    ZEM_FUZZ_CHECK(run.status == downloading + fuzz::Message(60) + fuzz::Message(80) + kSavedName);
    const std::string target = fuzz::WindowJobWorld::Get().CardPath(kSavedName);
    ZEM_FUZZ_CHECK(run.shellOpens.size() == 1 && run.shellOpens[0].target == target);
    const std::optional<std::string> saved = ReadCardFile(kSavedName);
    ZEM_FUZZ_CHECK(saved.has_value());
    // A request the server could not read is answered before it is recorded.
    if (run.requests.size() == 2) {
        ZEM_FUZZ_CHECK(*saved ==
                       (run.requests[1].path == kManualPath ? std::string(answer) : kPdf));
    }
}

void CheckOutcome(std::string_view answer, const fuzz::PressOutcome& run) {
    const std::string connecting = fuzz::Message(40);
    ZEM_FUZZ_CHECK(run.restarts.empty());
    ZEM_FUZZ_CHECK(run.modalRuns.empty());
    if (answer.size() < 2) {
        ZEM_FUZZ_CHECK(run.status == connecting + fuzz::Message(61));
        ZEM_FUZZ_CHECK(run.saveDialogs.empty());
        return CheckOneBox(run, 42);
    }
    const std::string afterOk = connecting + fuzz::Message(60);
    if (!answer.starts_with(kPrefix)) {
        ZEM_FUZZ_CHECK(run.status == afterOk);
        ZEM_FUZZ_CHECK(run.saveDialogs.empty());
        ZEM_FUZZ_CHECK(run.requests.size() == 1);
        return CheckOneBox(run, 42);
    }
    const std::string downloading = afterOk + fuzz::Message(67);
    const bool plain = fuzz::IsPlainHttpUrl(answer.substr(kUrlOffset), kMaxUrlBytes);
    if (!run.saveDialogs.empty()) {
        ZEM_FUZZ_CHECK(run.requests.size() == 2 || !plain);
        return CheckSaved(answer, run, downloading);
    }
    // Only a URL the transfer cannot take ends before the save dialog.
    ZEM_FUZZ_CHECK(!plain);
    ZEM_FUZZ_CHECK(run.status == downloading + fuzz::Message(61));
    ZEM_FUZZ_CHECK(!ReadCardFile(kSavedName).has_value());
    CheckOneBox(run, 53);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::WindowJobWorld::Get().Server().Route(
        "*", test::Reply{.body = kPdf, .contentType = "application/pdf"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view answer = fuzz::AsText(data, size);
    fuzz::WindowJobWorld& world = fuzz::WindowJobWorld::Get();
    world.Server().Route(std::string(kManualPath), test::Reply{.body = std::string(answer)});
    const std::string target = world.CardPath(kSavedName);
    fuzz::PressOutcome run = fuzz::PressButton(
        res::IDC_DOWNLOAD_MANUAL, [&](auto& harness) { harness.AnswerSaveDialog(target); });
    CheckOutcome(answer, run);
    world.Clear();
    return 0;
}
