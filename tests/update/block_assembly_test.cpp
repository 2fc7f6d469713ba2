// A changed file put together from its old copy and the ranges the old copy lacks, for a table
// of edits: the block index of the new file, the scan of the old one, the missing ranges and
// the assembly, each real, and the result compared with the new file byte for byte.
#include "update/card_files/block_assembly.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "digest/block_index.h"
#include "digest/block_scan.h"
#include "platform/files.h"
#include "tests/support/sandbox.h"
#include "tests/update/record_bytes.h"

namespace zem::update {
namespace {

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

std::string IndexOf(const std::string& bytes) {
    digest::BlockIndexBuilder builder(bytes.size());
    EXPECT_TRUE(builder.Update(bytes.data(), bytes.size()));
    return builder.Finish().value_or("");
}

struct Assembled {
    std::string bytes;
    std::size_t missingBlocks = 0;
    std::vector<ByteRange> ranges;
    std::optional<digest::Md5Digest> md5;
};

// What the program does with an old copy on the card and the new file at the service: the
// ranges are "fetched" from `wanted`.
// With `splits`, the copy is scanned as parts starting there, with one lookup, as a large copy is.
Assembled Assemble(const zem::test::CardSandbox& card, const std::string& old,
                   const std::string& wanted, std::uint64_t maxRange,
                   const std::vector<std::int64_t>& splits = {}) {
    card.Write("old.bin", old);
    const std::optional<digest::BlockIndex> index = digest::ParseBlockIndex(IndexOf(wanted));
    EXPECT_TRUE(index);
    auto oldFile = platform::File::Open("old.bin", platform::File::Mode::Read);
    std::optional<digest::BlockSources> sources;
    if (!splits.empty()) {
        const digest::BlockLookup lookup(*index);
        sources = digest::ScanForBlocks(lookup, *oldFile, nullptr, {0, splits.front()});
        for (std::size_t i = 0; i < splits.size(); ++i) {
            auto later = platform::File::Open("old.bin", platform::File::Mode::Read);
            EXPECT_TRUE(later->SeekTo(splits[i]));
            const std::int64_t end = i + 1 < splits.size() ? splits[i + 1] : -1;
            const auto laterSources =
                digest::ScanForBlocks(lookup, *later, nullptr, {splits[i], end});
            EXPECT_TRUE(sources && laterSources);
            if (sources && laterSources) digest::MergeSources(*sources, *laterSources);
        }
    } else {
        sources = digest::ScanForBlocks(*index, *oldFile);
    }
    EXPECT_TRUE(sources);
    Assembled result;
    for (std::int64_t source : *sources) result.missingBlocks += source == digest::kBlockNotFound;
    result.ranges = MissingRanges(*index, *sources, maxRange);
    {
        auto out = platform::File::Open("new.bin", platform::File::Mode::CreateNew);
        BlockAssembly assembly(*index, *sources, *oldFile, *out, false);
        for (const ByteRange& range : result.ranges) {
            EXPECT_TRUE(assembly.CopyUntil(range.first));
            EXPECT_TRUE(assembly.Append(wanted.data() + range.first, range.length));
        }
        EXPECT_TRUE(assembly.Finish());
        result.md5 = assembly.Md5();
        EXPECT_TRUE(out->Close());
    }
    result.bytes = card.Read("new.bin");
    platform::DeleteFileAt("new.bin");
    return result;
}

std::string Replaced(std::string s, std::size_t at, std::size_t count) {
    for (std::size_t i = at; i < at + count && i < s.size(); ++i) s[i] = static_cast<char>(~s[i]);
    return s;
}

TEST(BlockAssemblyTest, EditsCostOnlyTheBlocksTheyTouch) {
    // 40 000 bytes in blocks of 1 KiB: 40 blocks, the last one short.
    const std::string base = RandomBytes(40000, 1);
    const std::string chunk = RandomBytes(1024, 2);
    std::string repeated;
    for (int i = 0; i < 8; ++i) repeated += chunk;
    struct Case {
        const char* what;
        std::string old;
        std::string wanted;
        std::size_t maxMissing;
    };
    const Case cases[] = {
        {"unchanged", base, base, 0},
        {"replaced at the start", base, Replaced(base, 0, 10), 1},
        {"replaced in the middle", base, Replaced(base, 20500, 10), 1},
        {"replaced at the end", base, Replaced(base, 39990, 10), 1},
        {"inserted at the start", base, RandomBytes(100, 3) + base, 1},
        {"inserted in the middle", base,
         base.substr(0, 20500) + RandomBytes(100, 3) + base.substr(20500), 2},
        {"inserted at the end", base, base + RandomBytes(100, 3), 1},
        {"deleted at the start", base, base.substr(100), 1},
        {"deleted in the middle", base, base.substr(0, 20500) + base.substr(20600), 2},
        {"deleted at the end", base, base.substr(0, 39900), 1},
        {"a block moved", base,
         base.substr(30720, 1024) + base.substr(0, 30720) + base.substr(31744), 1},
        {"shorter than a block, unchanged", base.substr(0, 500), base.substr(0, 500), 0},
        {"shorter than a block, changed", base.substr(0, 500),
         Replaced(base.substr(0, 500), 250, 1), 1},
        {"one block and a little, tail changed", base.substr(0, 1100),
         Replaced(base.substr(0, 1100), 1099, 1), 1},
        {"one block and a little, from a short copy", base.substr(0, 1024), base.substr(0, 1100),
         1},
        {"repeated blocks from one copy of them", chunk, repeated, 0},
        {"nothing in common", base, RandomBytes(40000, 9), 40},
        {"from an empty copy", "", base.substr(0, 3000), 3},
        {"to an empty file", base, "", 0},
    };
    zem::test::CardSandbox card;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Assembled result = Assemble(card, c.old, c.wanted, 1 << 20);
        EXPECT_EQ(c.wanted, result.bytes);
        EXPECT_LE(result.missingBlocks, c.maxMissing);
        std::uint8_t raw[16];
        test::Md5Into(c.wanted, raw);
        digest::Md5Digest expected{};
        std::copy(std::begin(raw), std::end(raw), expected.begin());
        EXPECT_EQ(expected, result.md5);
    }
}

// A copy scanned in parts side by side: whatever the splits, the new file comes out whole, a
// block across a split is still found, and at most one per split is lost where the next part,
// starting afresh, steps over a window the one scan looked at.
TEST(BlockAssemblyTest, ACopyScannedInPartsGivesWhatOneScanGives) {
    const std::string base = RandomBytes(40000, 1);
    const struct {
        const char* what;
        std::string wanted;
        std::size_t slack;  // blocks the split may lose
    } cases[] = {
        {"unchanged", base, 0},
        {"replaced in the middle", Replaced(base, 20000, 10), 1},
        {"inserted near the start", base.substr(0, 300) + RandomBytes(2000, 4) + base.substr(300),
         1},
        {"deleted across the middle", base.substr(0, 19800) + base.substr(20300), 1},
    };
    zem::test::CardSandbox card;
    for (const auto& c : cases) {
        const std::size_t whole = Assemble(card, base, c.wanted, 1 << 20).missingBlocks;
        const std::vector<std::vector<std::int64_t>> splitSets = {
            {0},
            {1},
            {1023},
            {1024},
            {20000},
            {20480},
            {39999},
            {40000},
            {50000},
            {1, 2, 3},
            {10240, 20480, 30720},
            {5000, 19900, 20100, 35000},
            {0, 40000, 50000},
        };
        for (const std::vector<std::int64_t>& splits : splitSets) {
            std::string named;
            for (std::int64_t split : splits) named += " " + std::to_string(split);
            SCOPED_TRACE(std::string(c.what) + ", split at" + named);
            const Assembled result = Assemble(card, base, c.wanted, 1 << 20, splits);
            EXPECT_EQ(c.wanted, result.bytes);
            EXPECT_LE(result.missingBlocks, whole + c.slack * splits.size());
        }
    }
}

TEST(BlockAssemblyTest, AdjacentMissingBlocksMakeOneRangeUpToTheBound) {
    zem::test::CardSandbox card;
    const std::string base = RandomBytes(40000, 1);
    // Blocks 10 and 11 changed, 20 to 29 too: one range and, with a bound of four blocks, three.
    const std::string wanted = Replaced(Replaced(base, 10 * 1024, 2048), 20 * 1024, 10 * 1024);
    const Assembled merged = Assemble(card, base, wanted, 1 << 20);
    EXPECT_EQ((std::vector<ByteRange>{{10 * 1024, 2048}, {20 * 1024, 10 * 1024}}), merged.ranges);
    const Assembled bounded = Assemble(card, base, wanted, 4 * 1024);
    EXPECT_EQ((std::vector<ByteRange>{
                  {10 * 1024, 2048}, {20 * 1024, 4096}, {24 * 1024, 4096}, {28 * 1024, 2048}}),
              bounded.ranges);
    EXPECT_EQ(wanted, bounded.bytes);
}

TEST(BlockAssemblyTest, ABlockTheOldCopyLacksIsNeverMadeUp) {
    zem::test::CardSandbox card;
    const std::string base = RandomBytes(4000, 1);
    const std::string wanted = Replaced(base, 2000, 1);
    card.Write("old.bin", base);
    const auto index = digest::ParseBlockIndex(IndexOf(wanted));
    auto old = platform::File::Open("old.bin", platform::File::Mode::Read);
    const auto sources = digest::ScanForBlocks(*index, *old);
    auto out = platform::File::Open("new.bin", platform::File::Mode::CreateNew);
    BlockAssembly assembly(*index, *sources, *old, *out, true);
    EXPECT_FALSE(assembly.Finish());
    EXPECT_FALSE(assembly.Md5());
    EXPECT_FALSE(assembly.Sha256());
}

TEST(BlockIndexTest, ReaderRefusesWhatIsNotOneWholeIndex) {
    const std::string good = IndexOf(RandomBytes(5000, 4));
    ASSERT_TRUE(digest::ParseBlockIndex(good));
    std::string wrongMagic = good;
    wrongMagic[3] = '2';
    std::string wrongBlockSize = good;
    wrongBlockSize[5] = 8;  // 2 KiB for a file that takes 1 KiB blocks
    std::string tooLarge = IndexOf("");
    tooLarge[12] = 1;  // 4 GiB with no blocks
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"a header cut short", good.substr(0, 15)},
        {"the last entry cut short", good.substr(0, good.size() - 1)},
        {"a byte past the last entry", good + '\0'},
        {"another format", wrongMagic},
        {"a block size off the rule", wrongBlockSize},
        {"a file of 4 GiB", tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(digest::ParseBlockIndex(c.bytes));
    }
}

TEST(BlockIndexTest, BlockSizeGrowsWithTheSquareRootWithinItsBounds) {
    EXPECT_EQ(1024u, digest::BlockSizeFor(0));
    EXPECT_EQ(1024u, digest::BlockSizeFor(1024 * 1024));
    EXPECT_EQ(2048u, digest::BlockSizeFor(1024 * 1024 + 1));
    EXPECT_EQ(16384u, digest::BlockSizeFor(256ull << 20));
    EXPECT_EQ(65536u, digest::BlockSizeFor(digest::kMaxIndexedFileBytes));
}

}  // namespace
}  // namespace zem::update
