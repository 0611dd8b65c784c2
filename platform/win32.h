// Everything the platform layer offers, in the manner of <windows.h> and <afxwin.h>.
#pragma once

#include "platform/cpoint.h"
#include "platform/crect.h"
#include "platform/csize.h"
#include "platform/cstring.h"
#include "platform/gdi/cdc.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/system_palette.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/module_handle.h"
#include "platform/types.h"
#include "platform/user/string_resources.h"
#include "platform/user/wnd.h"
