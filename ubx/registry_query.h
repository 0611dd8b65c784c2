// The opener's reads of our registry's default values.
#pragma once

#include "platform/cstring.h"
#include "platform/kernel/file.h"
#include "platform/registry/registry.h"

// The default value of `subKey` of `key`, at most MAX_PATH characters; empty when absent.
CString QueryDefault(HKEY key, LPCSTR subKey);
