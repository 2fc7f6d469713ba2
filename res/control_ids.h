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
// The counter's and the file's bar and text, shown and hidden together.
inline constexpr int kProgressControls[] = {IDC_COUNTER_BAR, IDC_COUNTER_TEXT, IDC_FILE_BAR,
                                            IDC_FILE_TEXT};

// Controls without an id of their own (labels nobody addresses by name).
constexpr int IDC_STATIC = -1;

// Privacy-policy consent (template 131); Accept and Deny are the dialog's OK and Cancel.
constexpr int IDC_POLICY_TEXT = 1029;
constexpr int IDC_VIEW_POLICY = 1047;

// User registration (template 129): the edits, then their labels.
constexpr int IDC_REG_NAME = 1004;
constexpr int IDC_REG_COMPANY = 1005;
constexpr int IDC_REG_ADDRESS1 = 1006;
constexpr int IDC_REG_ADDRESS2 = 1007;
constexpr int IDC_REG_PHONE = 1008;
constexpr int IDC_REG_FAX = 1009;
constexpr int IDC_REG_EMAIL = 1010;
constexpr int IDC_REG_ZIP = 1011;
constexpr int IDC_REG_DISTRIBUTOR = 1013;
constexpr int IDC_REG_NAME_LABEL = 1033;
constexpr int IDC_REG_COMPANY_LABEL = 1034;
constexpr int IDC_REG_ADDRESS_LABEL = 1035;
constexpr int IDC_REG_PHONE_LABEL = 1036;
constexpr int IDC_REG_FAX_LABEL = 1037;
constexpr int IDC_REG_EMAIL_LABEL = 1038;
constexpr int IDC_REG_DISTRIBUTOR_LABEL = 1039;

}  // namespace zem::res
