#include "update/list/create_folder_path.h"

#include "platform/files.h"
#include "text/utf8.h"

namespace zem::update {
namespace {

// Something of that name is there already: as on Windows, that is not a failure here (a file
// in the way makes the file's own creation fail later instead). A folder that is there is only
// looked at: every file of a card comes here, and a creation that fails costs a system call
// more, on Wine a round trip to its server.
bool MakeFolder(const std::string& folder) {
    return platform::IsDirectory(folder) || platform::CreateDirectoryAt(folder) ||
           platform::PathExists(folder);
}

}  // namespace

int CreateFolderPath(const std::string& path) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < path.size() && path[at] != '\0'; ++at) {
        units += text::Utf16UnitsAt(static_cast<unsigned char>(path[at]));
        if (units > kMaxFolderPathChars) break;
        if (path[at] != '\\') continue;
        if (at == 0 || !MakeFolder(path.substr(0, at))) return 1;
    }
    return 0;
}

bool HasLinkedFolder(const std::string& path) {
    for (std::size_t at = path.find_first_of("\\/"); at != std::string::npos;
         at = path.find_first_of("\\/", at + 1)) {
        if (at > 0 && platform::IsLink(path.substr(0, at))) return true;
    }
    return false;
}

}  // namespace zem::update
