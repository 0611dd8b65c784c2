// Dialog 101, the result dialog, as the .rc file would give it.
#include "platform/user/dialog_resources.h"
#include "ubx/resources/ubx_dialog_ids.h"

namespace {

// Positions and sizes are in dialog units. The name field starts at 60 and is 105 wide, ending at
// 165, ten short of the icon; longer names scroll inside it.
const DIALOG_ITEM_TEMPLATE kResultDialogItems[] = {
    {IDC_EXTRACT, DLG_BUTTON, "Extract...", BS_DEFPUSHBUTTON | WS_TABSTOP, 20, 40, 50, 14},
    {IDC_OPEN, DLG_BUTTON, "Open", WS_TABSTOP, 79, 40, 50, 14},
    {IDCANCEL, DLG_BUTTON, "Exit", WS_TABSTOP, 140, 40, 50, 14},
    {IDC_STATIC, DLG_STATIC, "File Name:", SS_LEFT | WS_GROUP, 21, 12, 34, 8},
    {IDC_FILENAME, DLG_EDIT, "", WS_BORDER | WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL, 60, 10, 105,
     12},
    {IDC_FILEICON, DLG_STATIC, "", SS_ICON, 175, 10, 18, 20},
};

// The caption is empty because OnInitDialog sets it. The item count is computed from the array, so
// adding a control needs no change here.
const DIALOG_TEMPLATE kResultDialog = {
    IDD_UBX_DIALOG,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    0,
    209,
    61,
    "",
    "MS Sans Serif",
    8,
    kResultDialogItems,
    sizeof kResultDialogItems / sizeof kResultDialogItems[0],
};

const CDialogTemplateRegistrar s_registrar(kResultDialog);

}  // namespace
