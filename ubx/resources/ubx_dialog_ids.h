// Ids of the result dialog and its controls.
#pragma once

#define IDD_UBX_DIALOG 101
#define IDC_EXTRACT 1001
#define IDC_OPEN 1002
#define IDC_FILENAME 1003
#define IDC_FILEICON 1004
