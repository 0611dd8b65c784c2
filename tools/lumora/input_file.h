// Reading a whole input file ("-" is standard input) with a one-line reason on failure.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

bool ReadInputFile(const std::string& path, std::vector<BYTE>& bytes, std::string& error);
