#include "tests/win32_driver/dialog_folder.h"

#include <commdlg.h>

#include <vector>

namespace zem::tests::driver {
namespace {

constexpr SIZE_T kFolderChars = 4096;

// A buffer in the dialog's process: the message carries a pointer, which is not copied across.
class RemoteBuffer {
  public:
    RemoteBuffer(HANDLE process, SIZE_T bytes)
        : process_(process),
          address_(
              VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}
    ~RemoteBuffer() {
        if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    void* Address() const { return address_; }

  private:
    HANDLE process_;
    void* address_;
};

}  // namespace

std::optional<std::wstring> DialogFolder(HWND dialog) {
    DWORD pid = 0;
    GetWindowThreadProcessId(dialog, &pid);
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return std::nullopt;
    std::optional<std::wstring> folder;
    {
        RemoteBuffer buffer(process, kFolderChars * sizeof(wchar_t));
        DWORD_PTR length = 0;
        std::vector<wchar_t> text(kFolderChars, L'\0');
        SIZE_T read = 0;
        if (buffer.Address() &&
            SendMessageTimeoutW(dialog, CDM_GETFOLDERPATH, kFolderChars,
                                reinterpret_cast<LPARAM>(buffer.Address()), SMTO_ABORTIFHUNG, 2000,
                                &length) &&
            static_cast<LONG_PTR>(length) > 1 &&
            ReadProcessMemory(process, buffer.Address(), text.data(), text.size() * sizeof(wchar_t),
                              &read)) {
            text.back() = L'\0';
            folder = std::wstring(text.data());
        }
    }
    CloseHandle(process);
    return folder;
}

}  // namespace zem::tests::driver
