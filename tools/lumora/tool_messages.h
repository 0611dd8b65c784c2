// The tool's messages: every failure is one line on standard error, naming the command, the file
// and the reason.
#pragma once

#include <string>

// Writes "lumora COMMAND: FILE: REASON" and answers `status`.
int ToolFailure(const char* command, const std::string& file, const std::string& reason,
                int status);

// Writes "lumora COMMAND: REASON; see 'lumora help COMMAND'" and answers 2, the usage status.
int ToolUsageFailure(const char* command, const std::string& reason);
