// The folder a common file dialog of another process shows.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace zem::tests::driver {

// The dialog answers CDM_GETFOLDERPATH into memory of its own process, which is then read
// back; nothing when the process cannot be reached or the dialog gives no folder.
std::optional<std::wstring> DialogFolder(HWND dialog);

}  // namespace zem::tests::driver
