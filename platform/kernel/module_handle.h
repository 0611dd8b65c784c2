// Module handles. As on Windows, a module's handle is the address its image is loaded at, so a
// module can name itself from any of its own addresses.
#pragma once

#include "platform/types.h"

// The handle of the module (program or shared library) that contains `address`; null if none.
HINSTANCE ModuleHandleFromAddress(const void* address);

// The running program's own handle.
HINSTANCE AfxGetInstanceHandle();
