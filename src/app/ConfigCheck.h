// korvane --check-config: the configuration files read the way the agent reads
// them, without running a test, writing a file or sending anything, and every
// problem that would fail a report run, a test, the loggers or the start-up
// said as "file:line:column: message". A deployment tool's validation step and
// the service's start both use it.
#pragma once

#include <string>
#include <vector>

#include "support/XmlFile.h"

namespace korvane {

struct TConfigProblem {
  std::string File;
  TTextPlace At;  // 1:1 for a problem of the whole file
  std::string Message;
};

// "file:line:column: message".
std::string ProblemLine(const TConfigProblem& problem);

// The files the agent would read at start-up and in its ticks, beside the
// executable: the settings file, AppLogger.xml, the shared file unless it is
// still the placeholder, and the station's file (or the initial file that
// would take its name). Those that are not there are left out, except the
// station's file, whose absence ends the agent.
std::vector<std::string> DefaultConfigFiles(std::vector<TConfigProblem>& problems);

// Checks each file by its kind: a name ending in ".ini" is a settings file,
// AppLogger.xml (any case) the loggers' configuration, anything else a check
// configuration. A pre-test named in one file may be produced by another of
// the list, as a tick runs the shared file before the station's.
std::vector<TConfigProblem> CheckConfigFiles(const std::vector<std::string>& files);

// The command: the files given, or the default ones; the problems on standard
// output; 0 when there is none, else 1.
int RunConfigCheck(const std::vector<std::string>& files);

}  // namespace korvane
