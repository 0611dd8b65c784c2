// A configuration folder, module folder and call log for one host test.
#pragma once

#include <string>
#include <vector>

#include "tests/support/test_folder.h"

class CHostTestEnvironment {
 public:
  CHostTestEnvironment();
  ~CHostTestEnvironment();

  std::string ConfigPath() const { return m_folder.File("config/TWMMPM.CFG"); }
  void WriteConfig(const std::string& text) const;
  std::string Config() const { return ReadText(ConfigPath()); }
  // The modules' calls so far, "NAME call argument" each.
  std::vector<std::string> Calls() const;
  const CTestFolder& Folder() const { return m_folder; }

 private:
  CTestFolder m_folder;
};

// True while the test module `lowerName` (libNAME.so) is loaded in this process.
bool TestModuleLoaded(const std::string& lowerName);
