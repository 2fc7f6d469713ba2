// Helpers shared by the fuzz targets: a check that survives release builds, and one private
// folder per process for the parsers that read a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <stdlib.h>  // mkdtemp

namespace zem::fuzz {

// assert() is compiled out in the fuzz preset's build type; a broken property must still
// stop the run and leave the input behind.
#define ZEM_FUZZ_CHECK(condition)                                                          \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__,       \
                         #condition);                                                      \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder made once per process under the temporary directory and removed at exit.
class ScratchFolder {
  public:
    static const std::string& Path() {
        static ScratchFolder folder;
        return folder.path_;
    }

    // Replaces `name` in the folder with `bytes`; returns its full path.
    static std::string Put(const std::string& name, std::string_view bytes) {
        std::string path = Path() + "/" + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ZEM_FUZZ_CHECK(file != nullptr);
        ZEM_FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
        ZEM_FUZZ_CHECK(std::fclose(file) == 0);
        return path;
    }

  private:
    ScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zem-fuzz-XXXXXX";
        ZEM_FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    std::string path_;
};

}  // namespace zem::fuzz
