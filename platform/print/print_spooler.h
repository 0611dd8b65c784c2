// Handing a finished PDF to the system's print spooler, CUPS's lp.
#pragma once

#include <string>

// True when lp is on PATH.
bool HavePrintSpooler();
// Runs `lp -d printer -t title path` and waits; false with a one-line reason.
bool SpoolPdf(const std::string& printer, const std::string& title, const std::string& path,
              std::string& error);
