/*
 * Keeps one process-wide list of string tables, tagged with module handles, and searches it by id
 * under a mutex. It stores pointers to the entries and not copies, so lookups read the module's
 * own data.
 */
#include "platform/user/string_resources.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/kernel/module_handle.h"

namespace {

struct StringTable {
  HINSTANCE module;
  const STRING_RESOURCE* entries;
  size_t count;
};

std::mutex& TablesLock() {
  static std::mutex lock;
  return lock;
}

// Built on first use, so registrars at namespace scope in other files can call in during static
// initialization, whatever the order.
std::vector<StringTable>& Tables() {
  static std::vector<StringTable> tables;
  return tables;
}

const char* FindIn(const StringTable& table, UINT id) {
  for (size_t i = 0; i < table.count; ++i) {
    if (table.entries[i].id == id) return table.entries[i].text;
  }
  return nullptr;
}

}  // namespace

void RegisterStringTable(HINSTANCE module, const STRING_RESOURCE* entries, size_t count) {
  std::lock_guard<std::mutex> guard(TablesLock());
  Tables().push_back({module, entries, count});
}

void UnregisterStringTable(HINSTANCE module) {
  std::lock_guard<std::mutex> guard(TablesLock());
  auto& tables = Tables();
  // Takes out every table registered under this handle, not just the latest.
  tables.erase(std::remove_if(tables.begin(), tables.end(),
                              [module](const StringTable& t) { return t.module == module; }),
               tables.end());
}

int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int bufferMax) {
  if (!buffer || bufferMax <= 0) return 0;
  // A string that is not found thus leaves an empty string in the buffer.
  buffer[0] = '\0';
  std::lock_guard<std::mutex> guard(TablesLock());
  for (const StringTable& table : Tables()) {
    if (table.module != module) continue;
    const char* text = FindIn(table, id);
    // A module can have several tables, so a miss goes on to its next one.
    if (!text) continue;
    // With bufferMax 4, "Hello" is cut to "Hel" and 3 is returned.
    int length = static_cast<int>(std::min<size_t>(std::strlen(text), bufferMax - 1));
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return length;
  }
  return 0;
}

const char* FindStringResource(UINT id) {
  HINSTANCE program = AfxGetInstanceHandle();
  std::lock_guard<std::mutex> guard(TablesLock());
  // The program's tables get a pass of their own, so its text wins over a module's with the same
  // id even if the module registered first. The returned pointer leads into the table and must not
  // be used once the entries are gone.
  for (const StringTable& table : Tables()) {
    if (table.module != program) continue;
    if (const char* text = FindIn(table, id)) return text;
  }
  for (const StringTable& table : Tables()) {
    if (table.module == program) continue;
    if (const char* text = FindIn(table, id)) return text;
  }
  return nullptr;
}
