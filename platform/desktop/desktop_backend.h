// What a program calls first to use the real desktop: GIO for the shell's default applications
// and icons, always; the GTK UI backend unless TARNWICK_UI_SCRIPT asks for scripted answers.
#pragma once

// False when the GTK backend was wanted but no display could be opened (the scripted backend
// then stays in place, and a prompt ends the program as it does without a script).
bool InstallDesktopBackend();
