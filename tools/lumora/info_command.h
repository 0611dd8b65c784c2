// `lumora info FILE... [--json]`: one line (or one JSON object) a file, as the graphics document
// describes and loads it.
#pragma once

int RunInfoCommand(int argc, char** argv);
extern const char kInfoUsage[];
