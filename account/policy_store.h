// The stored copy of the privacy policy: where it lives, how it is written, the check that a
// stored page is the policy, and its removal. Called on the thread that runs the consent
// dialog (the window thread).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zem::account {

// Folder of the last policy copy that was opened, ending in a separator; empty until then.
// Shared by every consent dialog for the rest of the run.
extern std::string PolicyFolder;

// The byte sequence only the real policy page carries.
inline constexpr std::string_view kPolicyMarker = "content=\"QV user-reg privacy policy\"";

// "ORVANTEK_ZEM_3.4.0".
std::string PolicyFolderName();

// The folder a copy goes into: the user's private temporary folder, the folder name and a
// separator; nothing when the system offers no private temporary folder.
std::optional<std::string> PolicyCopyFolder();

struct StoredPolicy {
    std::string folder;    // ends in a separator
    std::string pagePath;  // folder + "privacy_policy.html"
};

// Writes the page and, below it, the logo at the place the page refers to. Nothing when
// either is empty, no private folder exists or the page cannot be written in full; a logo
// that cannot be written is left out.
std::optional<StoredPolicy> StorePolicyCopy(std::string_view page, std::string_view logo);

// True when the file holds kPolicyMarker within one piece of at most 8191 bytes that ends
// at a line feed: the page is read line by line into an 8192-byte buffer, so a marker that
// straddles the end of such a piece of a longer line is not seen.
bool HasPolicyMarker(const std::string& pagePath);

// Deletes everything in the folder and then the folder. False when the folder cannot be
// listed or a file in it cannot be deleted (the rest then stays); whether the folder itself
// went away does not count. Symbolic links are removed, never followed.
bool DeleteFolderTree(const std::string& path);

}  // namespace zem::account
