// Binding the graphics document to one of the tests' small engines, and reading its call log.
#pragma once

#include <string>
#include <vector>

#include "lumora/document/graphics.h"
#include "tests/support/test_folder.h"

// Points the binding at a test engine ("full" or "nosave") for the object's lifetime. The
// documents of a test are made after it and destroyed before it.
class CTestEngine {
 public:
  explicit CTestEngine(const std::string& variant = "full");
  ~CTestEngine();

  static std::string LibraryPath(const std::string& variant);
  // The engine's calls since the last Clear, one line each.
  std::vector<std::string> Log() const;
  // The lines of the log that begin with `prefix`.
  std::vector<std::string> Calls(const std::string& prefix) const;
  void Clear() const;
  // Makes the named entry point (without "L_") answer `status`.
  void Force(const std::string& name, int status) const;
  int LiveBitmaps() const;

 private:
  void* Symbol(const char* name) const;
};

// A picture file of the test engine's own text format, written into `folder`.
std::string WriteTestPicture(const CTestFolder& folder, const std::string& name, int format,
                             int width, int height, int bits, int pages);
