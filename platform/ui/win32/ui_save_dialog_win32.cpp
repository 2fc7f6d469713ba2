// ShowSaveDialog on Win32: the system's save dialog on the caller's thread, owned by the
// innermost open dialog.
#include <windows.h>

#include <commdlg.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

#include "platform/ui.h"
#include "platform/ui/win32/apartment_scope.h"
#include "platform/ui/win32/open_windows.h"
#include "platform/ui/win32/wide_text.h"

namespace zem::platform {
namespace {

// Room for a path the user picks, long paths included.
constexpr size_t kPathCapacity = 32768;

// "Description|*.ext||" as the system reads a filter: fields ended by zeros, the list by
// two zeros.
std::wstring SystemFilter(const std::string& filter) {
    std::wstring fields = win32::ui::Widen(filter);
    for (wchar_t& c : fields)
        if (c == L'|') c = L'\0';
    fields.append(2, L'\0');
    return fields;
}

// Only a name is offered; a folder part in it must not move the dialog elsewhere.
std::wstring NameOnly(const std::string& name) {
    std::wstring wide = win32::ui::Widen(name);
    const size_t cut = wide.find_last_of(L"\\/:");
    return cut == std::wstring::npos ? wide : wide.substr(cut + 1);
}

DWORD FlagsFor(const SaveFileRequest& request) {
    DWORD flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (request.promptOverwrite) flags |= OFN_OVERWRITEPROMPT;
    if (request.keepWorkingDirectory) flags |= OFN_NOCHANGEDIR;
    return flags;
}

}  // namespace

std::string UserDocumentsFolder() {
    wchar_t* path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path)) && path)
        folder = win32::ui::Narrow(path);
    CoTaskMemFree(path);
    return folder;
}

std::optional<std::string> ShowSaveDialog(const SaveFileRequest& request) {
    win32::ui::ApartmentScope apartment;
    std::vector<wchar_t> file(kPathCapacity, L'\0');
    const std::wstring name = NameOnly(request.defaultName).substr(0, kPathCapacity - 1);
    name.copy(file.data(), name.size());
    const std::wstring filter = SystemFilter(request.filter);
    const std::wstring extension = win32::ui::Widen(request.defaultExtension);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = win32::ui::InnermostOpenWindow();
    dialog.lpstrFilter = request.filter.empty() ? nullptr : filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    const std::wstring initial = win32::ui::Widen(request.initialFolder);
    if (!initial.empty()) dialog.lpstrInitialDir = initial.c_str();
    // No starting folder: the system's choice (the folder last used for this program).
    dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    dialog.Flags = FlagsFor(request);
    if (!GetSaveFileNameW(&dialog)) return std::nullopt;
    return win32::ui::Narrow(file.data());
}

}  // namespace zem::platform
