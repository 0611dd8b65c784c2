// Registers a module's string table for as long as the module is loaded: define one object at
// namespace scope in the module's own code. Its own address names the module.
#pragma once

#include <cstddef>

#include "platform/kernel/module_handle.h"
#include "platform/user/string_resources.h"

class CStringTableRegistrar {
 public:
  template <size_t N>
  explicit CStringTableRegistrar(const STRING_RESOURCE (&entries)[N])
      : m_hModule(ModuleHandleFromAddress(this)) {
    RegisterStringTable(m_hModule, entries, N);
  }
  ~CStringTableRegistrar() { UnregisterStringTable(m_hModule); }
  CStringTableRegistrar(const CStringTableRegistrar&) = delete;
  CStringTableRegistrar& operator=(const CStringTableRegistrar&) = delete;

  HINSTANCE GetModule() const { return m_hModule; }

 private:
  HINSTANCE m_hModule;
};
