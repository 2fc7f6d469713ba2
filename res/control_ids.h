// Resource ids shared by the program and every UI implementation.
#pragma once

namespace zem::res {

// Dialog templates.
constexpr int IDD_MAIN = 102;
constexpr int IDD_REGISTRATION = 129;
constexpr int IDD_CONSENT = 131;

// Icons.
constexpr int IDR_MAINFRAME = 128;

// Main window (template 102).
constexpr int IDC_EXIT = 1;  // the dialog's OK
constexpr int IDC_START_UPDATE = 1000;
constexpr int IDC_STATUS = 1001;
constexpr int IDC_SERIAL = 1002;
constexpr int IDC_PASSWORD = 1003;
constexpr int IDC_NOTIFY = 1006;
constexpr int IDC_CHANGE_USER_INFO = 1007;
constexpr int IDC_COUNTER_BAR = 1008;
constexpr int IDC_COUNTER_TEXT = 1009;
constexpr int IDC_DOWNLOAD_MANUAL = 1010;
constexpr int IDC_STATUS_LABEL = 1030;
constexpr int IDC_SERIAL_LABEL = 1031;
constexpr int IDC_PASSWORD_LABEL = 1032;
constexpr int IDC_FILE_BAR = 1045;
constexpr int IDC_FILE_TEXT = 1046;

}  // namespace zem::res
