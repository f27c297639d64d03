#pragma once

// The table password dialog (PasswordDialog.rc) and its controls.
#define IDD_TABLE_PASSWORD 2100
#define IDC_PASSWORD_PROMPT 2101
#define IDC_PASSWORD_TEXT 2102
