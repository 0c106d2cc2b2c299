// The running program as its helpers see it: the executable's path (beside
// which AppLogger.xml, log files, settings and check configurations are looked
// for) and the application title. The one source of both for the whole
// program; tests point them elsewhere.
#pragma once

#include <string>

namespace korvane {

// Full path of the executable; the running program's unless set. The system
// is asked once, at the first call, which the program makes at its start: an
// executable replaced on disk meanwhile keeps its name.
std::string ApplicationExeName();
// Directory of ApplicationExeName, ending with the path separator.
std::string ApplicationExeDir();
// The application title, "Korvane" unless set.
std::string ApplicationTitle();

// Empty text restores the running program's path.
void SetApplicationExeName(const std::string& path);
void SetApplicationTitle(const std::string& title);

// The last part of a path (after the last "\" or "/").
std::string ExtractFileName(const std::string& path);
// A file name without its extension, when it has one ("Korvane.exe" gives
// "Korvane"; a program on POSIX usually has none).
std::string RemoveExtension(const std::string& fileName);

}  // namespace korvane
