// The shell and the file dialogs need COM on the calling thread; a worker that shows them has
// not set it up. Entered for the length of one call. Any thread.
#pragma once

#include <objbase.h>

namespace zem::platform::win32::ui {

class ApartmentScope {
  public:
    ApartmentScope()
        : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ApartmentScope() {
        // A thread already in another apartment keeps it; only a successful entry is undone.
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ApartmentScope(const ApartmentScope&) = delete;
    ApartmentScope& operator=(const ApartmentScope&) = delete;

  private:
    HRESULT result_;
};

}  // namespace zem::platform::win32::ui
