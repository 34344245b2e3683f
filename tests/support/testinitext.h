#pragma once
#include <string>

class lcIni;

// Parses INI bytes held in memory through the INI manager, which owns the result (the test's
// cTestCoreServices must exist). Null when the parse fails.
lcIni* ParseIniText(const std::string& sBytes);

// The text parsed as above with "[Object]" before it; that section current. Null on failure.
lcIni* ParseIniObjectSection(const std::string& sBody);
