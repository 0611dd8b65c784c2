// Registered "shell\open\command" texts turned into an argument vector, never through a shell.
#pragma once

#include <string>
#include <vector>

// Splits `command` at blanks (double quotes group, and are removed); every %1 or %L is replaced by
// `path`, which so stays one argument whatever it holds. A command without either gets the path
// as its last argument. False when the command names no program.
bool BuildAssociationArgv(const char* command, const char* path, std::vector<std::string>* argv);
