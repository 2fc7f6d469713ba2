// The file operations that must act on the program's own files only, at a name where the host
// put a link: a deletion removes the link itself, everything else is refused, and what the
// link leads to stays as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/files.h"
#include "tests/support/environment.h"
#include "tests/support/sandbox.h"

namespace zem::platform {
namespace {

const std::string kTarget = "kept off the card";

bool Appends(const std::string& path) {
    auto file = File::Open(path, File::Mode::AppendExisting);
    return file && file->Write("x", 1) && file->Close();
}

bool Reads(const std::string& path) {
    return File::Open(path, File::Mode::ReadOwn) != nullptr;
}

struct Operation {
    const char* what;
    std::function<bool(const std::string&)> run;
    bool onPlainFile;  // the outcome on a file that stands alone
};

TEST(FileLinksTest, ALinkIsRemovedAsItselfOrRefusedAndItsTargetStays) {
    const Operation operations[] = {
        {"delete", [](const std::string& p) { return DeleteFileAt(p); }, true},
        {"rename", [](const std::string& p) { return RenameReplace(p, "moved"); }, true},
        {"rename, no replace", [](const std::string& p) { return RenameNoReplace(p, "moved"); },
         true},
        {"append", Appends, true},
        {"read own", Reads, true},
    };
    for (const Operation& op : operations) {
        for (const char* kind : {"plain", "symbolic", "hard"}) {
            SCOPED_TRACE(std::string(op.what) + ", " + kind);
            test::CardSandbox outside;
            const auto target = outside.Write("target", kTarget);
            test::CardSandbox card;
            const std::string name = "~own.tmp";
            const bool plain = std::string(kind) == "plain";
            if (plain) {
                card.Write(name, kTarget);
            } else {
                ASSERT_TRUE(test::MakeHostLink(target, card.Root() / name, kind[0] == 'h'));
            }

            const bool done = op.run(name);

            EXPECT_EQ(test::ReadWholeFile(target), kTarget);
            if (plain) {
                EXPECT_EQ(done, op.onPlainFile);
            } else if (std::string(op.what) == "delete") {
                EXPECT_TRUE(done);
                EXPECT_FALSE(card.Exists(name));
            } else {
                EXPECT_FALSE(done);
                EXPECT_FALSE(card.Exists("moved"));
            }
        }
    }
}

}  // namespace
}  // namespace zem::platform
