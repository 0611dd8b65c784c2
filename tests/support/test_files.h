// Paths of the source tree and the build, fixture loading and running the built programs.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

std::string SourcePath(const std::string& relative);
std::string BinaryPath(const std::string& relative);
std::vector<BYTE> ReadBytes(const std::string& path);
std::vector<BYTE> BytesOf(const std::string& text);

struct CommandResult {
  int exitStatus = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Runs `command` through /bin/sh, capturing both output streams.
CommandResult RunCommand(const std::string& command);

// Quotes a path or argument for /bin/sh.
std::string ShellQuote(const std::string& text);

// True when `program` is found on PATH.
bool HaveProgram(const std::string& program);
