// Hashes each file named on the command line with HashFile and prints "digest  path" lines,
// the way md5sum does, so that the run script can compare both output and time.
#include <cstdio>
#include <string>

#include "digest/file_digest.h"

int main(int argc, char** argv) {
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        zem::digest::Digest digest{};
        std::optional<std::string> hex = zem::digest::HashFile(argv[i], digest);
        if (!hex) {
            std::fprintf(stderr, "cannot hash %s\n", argv[i]);
            ++failures;
            continue;
        }
        std::printf("%s  %s\n", hex->c_str(), argv[i]);
    }
    return failures == 0 ? 0 : 1;
}
