/*
 * Supplies the strings through a static registrar, so they can be loaded once this file's static
 * objects are constructed.
 */
#include "ubx/resources/string_table.h"

#include "platform/user/string_table_registrar.h"

namespace {

// The TWMPM_ texts are passed to GetProcAddress as they stand, so each must match its export
// exactly, case included. The section and key texts are part of the configuration file's format:
// changing one orphans entries already written.
const STRING_RESOURCE kUbxStrings[] = {
    {IDS_MPM_SECTION, "Message Processor Modules"},
    {IDS_MPM_PLATFORM, "WIN32"},
    {IDS_MPM_MODULE_SECTION, "Message Processor Module - "},
    {IDS_MPM_MENU_TEXT, "Menu Text"},
    {IDS_MPM_INITIALIZE, "TWMPM_InitializeModule"},
    {IDS_MPM_UNINITIALIZE, "TWMPM_UninitializeModule"},
    {IDS_MPM_GET_MENU_ITEM_TEXT, "TWMPM_GetMenuItemText"},
    {IDS_MPM_PROCESS_TEXT, "TWMPM_ProcessText"},
    {IDS_MPM_FREE_RESULT, "TWMPM_FreeResult"},
    {IDS_MPM_FIND_NEXT_TEXT_BLOCK, "TWMPM_FindNextTextBlock"},
    {IDS_MPM_GET_ERROR_TEXT, "TWMPM_GetErrorText"},
    {IDS_MPM_GET_MODULE_INFO, "TWMPM_GetModuleInfo"},
    {IDS_MPM_PROCESS_FILE, "TWMPM_ProcessFile"},
    {IDS_APP_NAME, "Tarnwick Quillbox"},
};

// Registered under the module this code is linked into, for as long as it is loaded.
const CStringTableRegistrar g_ubxStrings(kUbxStrings);

}  // namespace

HINSTANCE UbxResourceHandle() { return g_ubxStrings.GetModule(); }
