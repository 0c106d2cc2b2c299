// The two readings of a configured file name: the Windows flavour ("\", drive
// letters, network names) and the POSIX flavour ("/", where a "\" written in a
// configuration is also a separator). Both are pure text functions, so either
// can be checked on any system; TGlobalFile picks the platform's.
#pragma once

#include <string>

namespace korvane {

// Turns FileName into an absolute name against BaseDir; a relative BaseDir is
// taken against CurrentDir. A "/" in either is a "\", as Windows reads it. Raises "Erreur
// GetAbsoluteFileName(FileName,BaseDir)" (the values this call received) when a "..\" step would
// reach the root of a drive or of a network name, when a "\"-rooted name meets a base without a
// drive letter, or when BaseDir cannot be qualified.
std::string GetAbsoluteFileNameWindows(const std::string& FileName, const std::string& BaseDir,
                                       const std::string& CurrentDir);
// The same rules with "/": absolute names start with "/", "./" and "../" steps,
// and "../" never climbs to the root.
std::string GetAbsoluteFileNamePosix(const std::string& FileName, const std::string& BaseDir,
                                     const std::string& CurrentDir);

// Fully qualified directories, "." and ".." steps resolved (never above the root).
std::string QualifyWindows(const std::string& Dir, const std::string& CurrentDir);
std::string QualifyPosix(const std::string& Dir, const std::string& CurrentDir);

// A directory followed by a file mask ("K:\data\*.log"), split at its last
// separator. "\" and "/" both separate, on every system: Windows itself reads
// "/" so, and a configuration written for either system keeps working on the
// other. The directory of a root keeps its separator ("C:\", "/"); a drive
// without separator ("K:*.log") is its own directory; a mask with neither
// separator nor drive has no directory at all (empty).
std::string MaskDirectoryPart(const std::string& path);
std::string MaskNamePart(const std::string& path);

}  // namespace korvane
