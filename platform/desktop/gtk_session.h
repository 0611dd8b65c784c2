// GTK is started once per process, on first use, and only when a display can be opened.
#pragma once

// True when GTK runs on a display; false without one (the caller then falls back or fails).
bool EnsureGtk();

// Runs GTK's pending events without blocking.
void PumpGtkEvents();
