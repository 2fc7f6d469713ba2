// The update service's answer to the login request, taken through the real main window, its
// worker thread and libcurl: what the user is told (status box, message boxes, restarts) must
// match what the answer's bytes call for, read here on their own.
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/window_job_fuzz_support.h"
#include "platform/window_types.h"

namespace {

using namespace zem;
using platform::headless::MessageBoxRecord;

constexpr std::string_view kClientPrefix = "Client Update: http://";
constexpr std::size_t kClientUrlOffset = 15;  // after "Client Update: "
constexpr std::size_t kMaxUrlBytes = 499;
constexpr std::string_view kUpdatePath = "/script/update.php";
constexpr std::string_view kGetPath = "/script/get.php";
constexpr std::string_view kManifestPath = "/script/manifest.php";
const std::string kClientBytes = "MZ new client";

constexpr unsigned kWarning = platform::kMbOk | platform::kMbIconWarning;
constexpr int kConsentTemplate = 131;

struct Box {
    std::string text;
    unsigned flags;
};

void CheckBoxes(const std::vector<MessageBoxRecord>& boxes, const std::vector<Box>& expected) {
    ZEM_FUZZ_CHECK(boxes.size() == expected.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        ZEM_FUZZ_CHECK(boxes[i].text == expected[i].text);
        ZEM_FUZZ_CHECK(boxes[i].flags == expected[i].flags);
    }
}

std::optional<std::string> ReadCardFile(const std::string& name) {
    std::ifstream in(fuzz::WindowJobWorld::Get().CardPath(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the test server sends for a request to `path`.
std::string BodyFor(const std::string& path, std::string_view answer) {
    if (path == kUpdatePath) return std::string(answer);
    if (path == kGetPath || path == kManifestPath) return "";  // no manifest offered
    return kClientBytes;
}

// A client download either ends in the restart with the file on the card, or in message 53.
void CheckClientDownload(std::string_view answer, const fuzz::PressOutcome& run,
                         const std::string& afterOk) {
    const std::string url(answer.substr(kClientUrlOffset));
    const std::string downloading = afterOk + fuzz::Message(52);
    const std::optional<std::string> client = ReadCardFile("new_zem.exe");
    if (run.status == downloading + fuzz::Message(60)) {
        CheckBoxes(run.boxes, {});
        ZEM_FUZZ_CHECK(run.restarts ==
                       std::vector<app::HandOver>{app::HandOver::StartDownloadedClient});
        ZEM_FUZZ_CHECK(client.has_value());
        // The login, the catalog manifest, then the client. A request the server could not
        // read is answered before it is recorded.
        if (run.requests.size() == 3) {
            ZEM_FUZZ_CHECK(run.requests[1].path == kManifestPath);
            ZEM_FUZZ_CHECK(*client == BodyFor(run.requests[2].path, answer));
        }
        ZEM_FUZZ_CHECK(run.requests.size() == 3 || !fuzz::IsPlainHttpUrl(url, kMaxUrlBytes));
        return;
    }
    ZEM_FUZZ_CHECK(run.status == downloading + fuzz::Message(61));
    CheckBoxes(run.boxes, {{fuzz::Message(53), platform::kMbOk}});
    ZEM_FUZZ_CHECK(run.restarts.empty());
    ZEM_FUZZ_CHECK(!client.has_value());
    ZEM_FUZZ_CHECK(!fuzz::IsPlainHttpUrl(url, kMaxUrlBytes));
}

// The file list's own checks: too short, a count that does not match the length, or a run
// that ends in one of the run's closing outcomes, never "Invalid Response".
void CheckFileList(std::string_view answer, const fuzz::PressOutcome& run,
                   const std::string& afterOk) {
    const std::string invalid = fuzz::Message(42);
    if (answer.size() < 30) {
        ZEM_FUZZ_CHECK(run.status == afterOk);
        return CheckBoxes(run.boxes, {{invalid, kWarning}});
    }
    const std::size_t count =
        static_cast<unsigned char>(answer[2]) * 256u + static_cast<unsigned char>(answer[3]);
    if (answer.size() != 4 + 284 * count) {
        ZEM_FUZZ_CHECK(run.status == afterOk);
        return CheckBoxes(run.boxes, {{invalid + " (#2)", kWarning}});
    }
    for (const auto& box : run.boxes) ZEM_FUZZ_CHECK(!box.text.starts_with(invalid));
    if (run.boxes.empty()) {
        // Only the updater's own replacement ends without a word.
        ZEM_FUZZ_CHECK(run.restarts == std::vector<app::HandOver>{app::HandOver::StartUpdaterCopy});
        return;
    }
    const MessageBoxRecord& last = run.boxes.back();
    const bool closing = (last.text == fuzz::Message(50) || last.text == fuzz::Message(64))
                             ? last.flags == (platform::kMbOk | platform::kMbIconInformation)
                             : last.text == fuzz::Message(62) && last.flags == kWarning;
    ZEM_FUZZ_CHECK(closing || last.text == "Internal Error #1");
    ZEM_FUZZ_CHECK(run.restarts.empty());
}

void CheckRegistration(const fuzz::PressOutcome& run, std::vector<Box> expected) {
    expected.push_back({fuzz::Message(45), kWarning});  // the consent dialog was cancelled
    CheckBoxes(run.boxes, expected);
    ZEM_FUZZ_CHECK(run.modalRuns.size() == 1);
    ZEM_FUZZ_CHECK(run.modalRuns[0].templateId == kConsentTemplate);
}

void CheckOutcome(std::string_view answer, bool sayYes, const fuzz::PressOutcome& run) {
    const std::string invalid = fuzz::Message(42);
    const std::string connecting = fuzz::Message(40);
    if (answer.size() < 2) {
        ZEM_FUZZ_CHECK(run.status == connecting + fuzz::Message(61));
        return CheckBoxes(run.boxes, {{invalid, platform::kMbOk}});
    }
    const std::string afterOk = connecting + fuzz::Message(60);
    const bool onlyTheLogin = answer[0] != 'L' && !answer.starts_with(kClientPrefix);
    if (onlyTheLogin) {
        ZEM_FUZZ_CHECK(run.requests.size() == 1);
        ZEM_FUZZ_CHECK(run.restarts.empty());
    }
    if (answer[0] != 'U' && !(answer[0] == 'P' && sayYes)) ZEM_FUZZ_CHECK(run.modalRuns.empty());
    if (answer[0] != 'L' && !answer.starts_with(kClientPrefix)) {
        ZEM_FUZZ_CHECK(!ReadCardFile("new_zem.exe").has_value());
    }
    const std::string status = run.status;
    switch (answer[0]) {
        case 'C':
            if (answer.starts_with(kClientPrefix)) return CheckClientDownload(answer, run, afterOk);
            ZEM_FUZZ_CHECK(status == afterOk);
            return CheckBoxes(run.boxes, {{invalid, platform::kMbOk}});
        case 'I':
            ZEM_FUZZ_CHECK(status == afterOk);
            return CheckBoxes(run.boxes, {{fuzz::Message(49), platform::kMbOk}});
        case 'L':
            return CheckFileList(answer, run, afterOk);
        case 'P': {
            ZEM_FUZZ_CHECK(status == afterOk);
            const Box question{fuzz::Message(43), platform::kMbYesNo | platform::kMbIconQuestion};
            if (sayYes) return CheckRegistration(run, {question});
            return CheckBoxes(run.boxes, {question});
        }
        case 'U':
            ZEM_FUZZ_CHECK(status == afterOk);
            return CheckRegistration(run, {});
        default:
            ZEM_FUZZ_CHECK(status == afterOk + fuzz::Message(61));
            return CheckBoxes(run.boxes, {{invalid, kWarning}});
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::WindowJobWorld& world = fuzz::WindowJobWorld::Get();
    world.Server().Route(std::string(kGetPath), test::Reply{.status = 404});
    world.Server().Route("*", test::Reply{.body = kClientBytes});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view answer = fuzz::AsText(data, size);
    fuzz::WindowJobWorld& world = fuzz::WindowJobWorld::Get();
    world.Server().Route(std::string(kUpdatePath), test::Reply{.body = std::string(answer)});
    // For 'P': the second byte says which button the user presses.
    const bool sayYes = size >= 2 && (data[1] & 1) != 0;
    fuzz::PressOutcome run = fuzz::PressButton(res::IDC_START_UPDATE, [&](auto& harness) {
        if (sayYes) harness.AnswerMessageBox(platform::kIdYes);
    });
    CheckOutcome(answer, sayYes, run);
    world.Clear();
    return 0;
}
