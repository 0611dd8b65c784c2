// `lumora trace [--block N] [--type MIME-or-number] FILE`
#pragma once

int RunTraceCommand(int argc, char** argv);
