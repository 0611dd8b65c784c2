// What a program calls first to use the real desktop: GIO for the shell's default applications
// and icons, always; the GTK UI backend unless TARNWICK_UI_SCRIPT asks for scripted answers.
#pragma once

// GTK itself starts at the first question, so that a run that asks nothing (ubx -register) needs
// no display; without one, questions are answered as cancelled after a line on standard error.
void InstallDesktopBackend();
