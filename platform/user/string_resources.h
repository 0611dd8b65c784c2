// String tables of the program and of its loaded modules, kept by module handle.
#pragma once

#include <cstddef>

#include "platform/types.h"

struct STRING_RESOURCE {
  UINT id;
  const char* text;
};

// A module registers its table when it is loaded and withdraws it when it is unloaded. The entries
// must outlive the registration.
void RegisterStringTable(HINSTANCE module, const STRING_RESOURCE* entries, size_t count);
void UnregisterStringTable(HINSTANCE module);

// Copies string `id` of `module`'s table into `buffer` (at most bufferMax - 1 characters and a
// terminator) and answers the number of characters copied, 0 when there is no such string.
int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int bufferMax);

// The text of string `id`, searched in the program's table and then in every registered module in
// the order they registered; null when none has it.
const char* FindStringResource(UINT id);
