// Commands whose work needs heavy libraries (the desktop for view, cairo for print) run a program
// of their own beside lumora, so that every other command starts without loading them.
#pragma once

// Replaces this process with PROGRAM (found beside the running one), giving it the command's
// arguments; answers only when it cannot, with usage status 2 and a one-line reason.
int RunCompanionProgram(const char* command, const char* program, int argc, char** argv);
