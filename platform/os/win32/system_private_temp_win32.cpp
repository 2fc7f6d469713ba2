// The user's private temporary folder behind platform/system.h. The temporary directory of a
// Windows user normally lies in the profile, but TEMP may name a shared folder, so the private
// folder is one of our own below it, named after the user's SID, whose owner is the user and
// whose protected access list admits the user alone (and the system, which can reach
// everything anyway).
#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "platform/os/win32/wide_text.h"
#include "platform/system.h"

namespace zem::platform {
namespace {

struct LocalDeleter {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

// The SID of the user the process runs as, or nothing.
std::vector<BYTE> UserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    bool ok = size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    ::CloseHandle(token);
    if (!ok) return {};
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + ::GetLengthSid(sid));
}

std::wstring SidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text)) return {};
    std::wstring copy = text;
    ::LocalFree(text);
    return copy;
}

bool IsUserOrSystem(PSID sid, PSID user) {
    if (::EqualSid(sid, user)) return true;
    return ::IsWellKnownSid(sid, WinLocalSystemSid) != FALSE;
}

// A real folder (no link or junction), owned by the user, whose access list is protected
// from inheritance and grants nobody but the user and the system.
bool IsPrivateFolder(const std::wstring& path, PSID user) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, what, &owner, nullptr, &dacl, nullptr,
                                &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    std::unique_ptr<void, LocalDeleter> hold(descriptor);
    if (!owner || !dacl || !::EqualSid(owner, user)) return false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!::GetAce(dacl, i, reinterpret_cast<void**>(&header))) return false;
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
        PSID sid = &reinterpret_cast<ACCESS_ALLOWED_ACE*>(header)->SidStart;
        if (!IsUserOrSystem(sid, user)) return false;
    }
    return true;
}

// Creates the folder with the user as owner and the only one allowed in.
bool CreatePrivateFolder(const std::wstring& path, const std::wstring& userSid) {
    const std::wstring sddl = L"O:" + userSid + L"D:P(A;OICI;FA;;;" + userSid + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr)) {
        return false;
    }
    std::unique_ptr<void, LocalDeleter> hold(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    return ::CreateDirectoryW(path.c_str(), &attributes) ||
           ::GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

std::optional<std::string> PrivateTempDirectory() {
    std::string temp = TempDirectory();
    std::vector<BYTE> user = UserSid();
    if (temp.empty() || user.empty()) return std::nullopt;
    const std::wstring userSid = SidText(user.data());
    if (userSid.empty()) return std::nullopt;
    if (temp.back() != '\\') temp += '\\';
    const std::string folder = temp + "zem-" + win32::Narrow(userSid);
    const std::wstring wide = win32::WidePath(folder);
    if (!CreatePrivateFolder(wide, userSid) || !IsPrivateFolder(wide, user.data())) {
        return std::nullopt;
    }
    return folder;
}

}  // namespace zem::platform
