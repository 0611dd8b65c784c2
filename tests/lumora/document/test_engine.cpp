/*
 * Selects a test engine through the environment and talks to it through extra functions that the
 * library exports. The constructor only sets the variable; the library is mapped when a document
 * binds it, so the log and the controls work from then until the last document goes. Outside that
 * time the helpers find no function and give an empty log, no effect or -1.
 */
#include "tests/lumora/document/test_engine.h"

#include <cstdlib>
#include <sstream>

#include "lumora/document/lead_bridge.h"
#include "platform/kernel/module.h"
#include "tests/support/test_files.h"

CTestEngine::CTestEngine(const std::string& variant) {
  setenv("TARNWICK_LEAD_LIBRARY", LibraryPath(variant).c_str(), 1);
}

CTestEngine::~CTestEngine() { unsetenv("TARNWICK_LEAD_LIBRARY"); }

std::string CTestEngine::LibraryPath(const std::string& variant) {
  return BinaryPath("lib/libtestlead_" + variant + ".so");
}

void* CTestEngine::Symbol(const char* name) const {
  // The name is looked up at every call, so no pointer is kept that could outlive the library.
  return reinterpret_cast<void*>(GetProcAddress(LeadLibraryHandle(), name));
}

std::vector<std::string> CTestEngine::Log() const {
  std::vector<std::string> lines;
  auto log = reinterpret_cast<const char* (*)()>(Symbol("TestLeadLog"));
  if (!log) return lines;
  std::istringstream in(log());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> CTestEngine::Calls(const std::string& prefix) const {
  std::vector<std::string> calls;
  for (const std::string& line : Log())
    if (line.compare(0, prefix.size(), prefix) == 0) calls.push_back(line);
  return calls;
}

void CTestEngine::Clear() const {
  if (auto clear = reinterpret_cast<void (*)()>(Symbol("TestLeadClear"))) clear();
}

void CTestEngine::Force(const std::string& name, int status) const {
  if (auto force = reinterpret_cast<void (*)(const char*, int)>(Symbol("TestLeadForce")))
    force(name.c_str(), status);
}

int CTestEngine::LiveBitmaps() const {
  auto live = reinterpret_cast<int (*)()>(Symbol("TestLeadLiveBitmaps"));
  // The -1 keeps "no engine bound" apart from "no bitmaps alive".
  return live ? live() : -1;
}

std::string WriteTestPicture(const CTestFolder& folder, const std::string& name, int format,
                             int width, int height, int bits, int pages) {
  std::string path = folder.File(name);
  // Format 3, 8 by 6, 8 bits and 3 pages are written as "TESTIMG 3 8 6 8 3".
  WriteText(path, "TESTIMG " + std::to_string(format) + " " + std::to_string(width) + " " +
                      std::to_string(height) + " " + std::to_string(bits) + " " +
                      std::to_string(pages) + "\n");
  return path;
}
