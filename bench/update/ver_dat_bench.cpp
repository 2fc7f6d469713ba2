// Times the judgement the download loop makes for every record without hashing: read ver.dat
// once into its index, then look each list name up and compare the size. A list of 65,535
// records is judged against a ver.dat of 65,535 records and one of 6,553; with a lookup that
// does not scan, the time per list record may differ by no more than a factor of 2.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/system.h"
#include "update/list/update_file_record.h"
#include "update/list/ver_dat.h"

namespace {

using zem::update::UpdateFileRecord;

constexpr std::size_t kListRecords = 65535;
constexpr int kRounds = 5;

UpdateFileRecord Record(std::size_t i, std::uint32_t size) {
    UpdateFileRecord record{};
    std::snprintf(record.name, sizeof record.name, "Data\\Vehicles\\Model%03zu\\file%05zu.bin",
                  i % 512, i);
    record.size = size;
    record.versionCheck = 1;
    return record;
}

// Seconds for one whole judgement: load the index, then one lookup per list record.
double Judge(const std::vector<UpdateFileRecord>& list, const std::string& verDat,
             std::size_t& current) {
    auto start = std::chrono::steady_clock::now();
    auto index = zem::update::VerDatIndex::Load(list, verDat);
    current = 0;
    for (const auto& record : list) {
        const UpdateFileRecord* old = index.Find(zem::update::NameOf(record));
        if (old && old->size == record.size) ++current;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Best(const std::vector<UpdateFileRecord>& list, const std::string& verDat,
            std::size_t expectedHits) {
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        std::size_t current = 1;
        best = std::min(best, Judge(list, verDat, current));
        if (current != expectedHits) {
            std::fprintf(stderr, "unexpected judgement: %zu current\n", current);
            std::exit(2);
        }
    }
    return best;
}

}  // namespace

int main() {
    std::string folder = zem::platform::TempDirectory() + "/zem-bench-XXXXXX";
    if (!::mkdtemp(folder.data())) return 1;

    std::vector<UpdateFileRecord> list, large, small;
    for (std::size_t i = 0; i < kListRecords; ++i) {
        list.push_back(Record(i, static_cast<std::uint32_t>(i) + 1000000));
        large.push_back(Record(i, static_cast<std::uint32_t>(i)));  // every size differs
        if (i % 10 == 0 && small.size() < 6553)
            small.push_back(Record(i, static_cast<std::uint32_t>(i)));
    }
    const std::string largeDat = folder + "/large.dat", smallDat = folder + "/small.dat";
    if (!zem::update::WriteVerDat(large, largeDat) || !zem::update::WriteVerDat(small, smallDat)) {
        return 1;
    }

    double largeSeconds = Best(list, largeDat, 0);
    double smallSeconds = Best(list, smallDat, 0);
    double largeNs = largeSeconds * 1e9 / kListRecords, smallNs = smallSeconds * 1e9 / kListRecords;
    std::printf("list of %zu records, best of %d rounds (load ver.dat + one lookup per record)\n",
                kListRecords, kRounds);
    std::printf("  ver.dat %6zu records: %8.2f ms  %7.1f ns/record\n", large.size(),
                largeSeconds * 1e3, largeNs);
    std::printf("  ver.dat %6zu records: %8.2f ms  %7.1f ns/record\n", small.size(),
                smallSeconds * 1e3, smallNs);
    double ratio = largeNs / smallNs;
    std::printf("  ratio per record: %.2f (limit 2.00) %s\n", ratio,
                ratio <= 2.0 ? "ok" : "TOO SLOW");

    zem::platform::DeleteFileAt(largeDat);
    zem::platform::DeleteFileAt(smallDat);
    zem::platform::RemoveDirectoryAt(folder);
    return ratio <= 2.0 ? 0 : 3;
}
