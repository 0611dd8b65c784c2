// UBX's string table: the ids the opener and its module host load.
#pragma once

#include "platform/types.h"

#define IDS_MPM_SECTION 5         // "Message Processor Modules"
#define IDS_MPM_PLATFORM 6        // "WIN32"
#define IDS_MPM_MODULE_SECTION 8  // "Message Processor Module - "
#define IDS_MPM_MENU_TEXT 9       // "Menu Text"
#define IDS_MPM_INITIALIZE 10     // the nine entry point names, 10 to 18
#define IDS_MPM_UNINITIALIZE 11
#define IDS_MPM_GET_MENU_ITEM_TEXT 12
#define IDS_MPM_PROCESS_TEXT 13
#define IDS_MPM_FREE_RESULT 14
#define IDS_MPM_FIND_NEXT_TEXT_BLOCK 15
#define IDS_MPM_GET_ERROR_TEXT 16
#define IDS_MPM_GET_MODULE_INFO 17
#define IDS_MPM_PROCESS_FILE 18
#define IDS_APP_NAME 20  // "Tarnwick Quillbox"

// The module the table is registered under: the program that links the host library.
HINSTANCE UbxResourceHandle();
