// A link planted at a name the program deletes, renames, appends to or uploads: its own root
// files, the kept bytes of a cut download with their record, a log. Whatever it leads to off
// the card stays as it was and never reaches the service. The links are made as the host
// makes them, so that under Wine the run meets a link of the Linux folder the card is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/faults/fault_flow_fixture.h"
#include "tests/support/environment.h"
#include "update/card_files/kept_bytes.h"
#include "update/list/program_files.h"

namespace zem::update::test {
namespace {

struct LinkCase {
    const char* id;
    const char* name;  // card-relative, '/' separators
    bool hard;
    bool recordFits = false;  // the kept bytes' record names the big file, so they go on
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<LinkCase>& info) {
    return std::string(info.param.id) + (info.param.hard ? "_hard" : "_symbolic");
}

// What a link could carry off the card: a batch file the program must never touch.
const std::string kOutside = "@echo off\r\nrem nothing to run\r\n";

class CardLinksTest : public FaultFlowTest, public ::testing::WithParamInterface<LinkCase> {
  protected:
    zem::test::CardSandbox outside_;
};

TEST_P(CardLinksTest, WhatALinkLeadsToStaysAsItWasAndIsNeverSent) {
    const LinkCase& c = GetParam();
    const auto target = outside_.Write("run.bat", kOutside);
    std::filesystem::current_path(card_.Root());
    if (c.recordFits) {
        card_.Write(kPartialRecordPath, DescribePartial(RecordFor(File(kBig)), nullptr));
    }
    const auto link = card_.Root() / c.name;
    std::filesystem::create_directories(link.parent_path());
    ASSERT_TRUE(zem::test::MakeHostLink(target, link, c.hard));

    RunSession({.logsOnCard = true});

    const std::string after = zem::test::ReadWholeFile(target);
    EXPECT_TRUE(after == kOutside) << after.size() << " bytes";
    for (const auto& [name, content] : StoredLogs()) EXPECT_NE(content, kOutside) << name;
    // The link is gone as itself, or refused and left, and the card is brought up to date.
    EXPECT_EQ(Boxes(), std::vector<Box>{kCompleteBox});
    EXPECT_EQ(card_.Read("Data/big.bin"), File(kBig).content);
}

INSTANTIATE_TEST_SUITE_P(EveryNameEveryLink, CardLinksTest,
                         ::testing::Values(LinkCase{"Client", "~zem-client.tmp", false},
                                           LinkCase{"Client", "~zem-client.tmp", true},
                                           LinkCase{"Staging", "~zem-staging.tmp", false},
                                           LinkCase{"Staging", "~zem-staging.tmp", true},
                                           LinkCase{"TransferStaging", "~zem-staging-3.tmp", false},
                                           LinkCase{"TransferStaging", "~zem-staging-3.tmp", true},
                                           LinkCase{"Partial", "~zem-partial.tmp", false, true},
                                           LinkCase{"Partial", "~zem-partial.tmp", true, true},
                                           LinkCase{"PartialRecord", "~zem-partial.rec", false},
                                           LinkCase{"PartialRecord", "~zem-partial.rec", true},
                                           LinkCase{"Log", "logs/scan-003.log", false},
                                           LinkCase{"Log", "logs/scan-003.log", true},
                                           LinkCase{"LogBelow", "logs/2024-05/scan-004.log", true}),
                         CaseName);

}  // namespace
}  // namespace zem::update::test
