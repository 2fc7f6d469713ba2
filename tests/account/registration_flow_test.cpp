#include "account/registration_flow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/message_catalog.h"
#include "net/http_session.h"
#include "platform/ui.h"
#include "res/control_ids.h"
#include "tests/account/dialog_fixture.h"

namespace zem::account {
namespace {

using namespace platform;  // dialog results and message-box flags
using platform::headless::ModalDialog;

class RegistrationFlowTest : public test::AccountDialogTest {};

// The update session runs both steps from its worker thread with its own session.
TEST_F(RegistrationFlowTest, AWorkerRunsBothDialogsOnTheWindowThreadAndWaits) {
    ServePolicy();
    server_.Route("/script/register.php", test::Reply{.body = " Done"});
    harness_.OnModal(res::IDD_CONSENT, [](ModalDialog& d) {
        d.Click(res::IDC_VIEW_POLICY);
        d.Click(kIdOk);
    });
    std::thread::id scriptThread;
    harness_.OnModal(res::IDD_REGISTRATION, [&](ModalDialog& d) {
        scriptThread = std::this_thread::get_id();
        for (int id : {res::IDC_REG_NAME, res::IDC_REG_COMPANY, res::IDC_REG_DISTRIBUTOR,
                       res::IDC_REG_ADDRESS1, res::IDC_REG_ADDRESS2, res::IDC_REG_PHONE,
                       res::IDC_REG_FAX, res::IDC_REG_EMAIL})
            d.Type(id, "x");
        d.Click(kIdOk);
    });

    std::atomic<bool> done = false;
    bool consented = false;
    int result = 0;
    std::thread worker([&] {
        net::HttpSession session(sessions_);
        consented = ObtainConsent(sessions_);
        if (consented) result = RunRegistrationForm(session);
        done = true;
    });
    const std::thread::id workerId = worker.get_id();
    EXPECT_TRUE(harness_.PumpUntil([&] { return done.load(); }));
    worker.join();

    EXPECT_TRUE(consented);
    EXPECT_EQ(result, kIdOk);
    EXPECT_EQ(scriptThread, harness_.WindowThread());
    // What the headless screen says it does.
    EXPECT_EQ(platform::ModalThread::WindowThread, platform::WhereModalsRun());
    auto runs = harness_.ModalRuns();
    ASSERT_EQ(runs.size(), 2u);
    for (const auto& run : runs) EXPECT_EQ(run.thread, workerId);
    auto boxes = harness_.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, app::GetMessageText(46));
    EXPECT_EQ(boxes[0].thread, workerId);
    EXPECT_EQ(server_.LastRequest().path, "/script/register.php");
}

}  // namespace
}  // namespace zem::account
