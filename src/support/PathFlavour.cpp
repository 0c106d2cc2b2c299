/*
 * Resolves configured file names and directories into absolute paths as pure text, under Windows
 * rules or POSIX rules, without touching the file system. The Qualify functions turn any
 * directory, relative or not, into a fully qualified one through Normalise. The
 * GetAbsoluteFileName functions take a qualified base that ends with its separator. They then peel
 * "." and ".." steps off the name one at a time by recursion, and Parent and ExtractFileDrive
 * decide where climbing must stop. The Mask functions use MaskStart to split a directory-plus-mask
 * at its last separator.
 */
#include "support/PathFlavour.h"

#include <vector>

#include "base/Convert.h"
#include "base/Exceptions.h"

namespace korvane {
namespace {

bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

bool IsDrivePath(const std::string& s) {
  // Only the ":\" after the first character is checked; the first character itself is not.
  return s.size() >= 3 && s.compare(1, 2, ":\\") == 0;
}

std::string Replace(std::string s, char from, char to) {
  for (char& c : s)
    if (c == from) c = to;
  return s;
}

// Appends the steps of `rest` to `root`, resolving "." and ".."; ".." stops at
// the root, as the systems themselves do.
std::string Normalise(const std::string& root, const std::string& rest, char delim) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The "<=" lets the part after the last separator be read, even an empty one. Empty parts and
  // "." are dropped, so "a\.\b\..\c" against "C:\" gives "C:\a\c". The result has no trailing
  // separator unless nothing follows the root.
  while (start <= rest.size()) {
    size_t end = rest.find(delim, start);
    if (end == std::string::npos) end = rest.size();
    const std::string part = rest.substr(start, end - start);
    if (part == "..") {
      // A ".." with nothing left to remove is dropped.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = root;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(1, delim) : "") + parts[i];
  return out;
}

// "C:" for a drive path, "\\server\share" for a network path, else empty.
std::string ExtractFileDrive(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  if (!StartsWith(path, "\\\\")) return std::string();
  const size_t server = path.find('\\', 2);
  // "\\srv\share\dir" gives "\\srv\share", while "\\srv" and "\\srv\share" give back the whole
  // path.
  if (server == std::string::npos) return path;
  const size_t share = path.find('\\', server + 1);
  return share == std::string::npos ? path : path.substr(0, share);
}

// The directory above `dir` (which ends with its separator), with the separator.
std::string Parent(const std::string& dir, char delim) {
  // "C:\a\b\" gives "C:\a\"; "C:\" has no separator before its last one and gives empty text.
  const std::string trimmed = dir.substr(0, dir.size() - 1);
  const size_t cut = trimmed.find_last_of(delim);
  return cut == std::string::npos ? std::string() : trimmed.substr(0, cut + 1);
}

[[noreturn]] void Fail(const std::string& fileName, const std::string& baseDir) {
  throw Exception("Erreur GetAbsoluteFileName(" + fileName + "," + baseDir + ")");
}

}  // namespace

std::string QualifyWindows(const std::string& Dir, const std::string& CurrentDir) {
  const std::string dir = Replace(Dir, '/', '\\');
  // An empty Dir stands for the current directory itself, which is qualified against "C:\" when it
  // is relative.
  if (dir.empty()) return QualifyWindows(CurrentDir, "C:\\");
  if (StartsWith(dir, "\\\\")) {
    const std::string drive = ExtractFileDrive(dir);
    // This finds the separator between server and share, so "\\srv\share\a\..\b" is normalised
    // under "\\srv\share\" to "\\srv\share\b".
    const size_t server = drive.find('\\', 2);
    // A server without share is its own root: "\\srv\".
    if (server == std::string::npos || server + 1 == drive.size())
      return drive.substr(0, server) + "\\";
    return Normalise(drive + "\\", dir.substr(drive.size()), '\\');
  }
  // "C:\a\.\b" keeps "C:\" as its root and normalises the rest to "C:\a\b".
  if (IsDrivePath(dir)) return Normalise(dir.substr(0, 3), dir.substr(3), '\\');
  // A relative CurrentDir is itself taken against "C:\", and an empty one stands for "C:\".
  const std::string current = QualifyWindows(CurrentDir.empty() ? "C:\\" : CurrentDir, "C:\\");
  if (dir.size() >= 2 && dir[1] == ':') {  // drive-relative: against that drive's root
    // With a current directory of "C:\work", "C:logs" gives "C:\work\logs" and "D:logs" gives
    // "D:\logs".
    const bool sameDrive = current.size() >= 2 && std::toupper(current[0]) == std::toupper(dir[0]);
    return QualifyWindows(
        sameDrive ? current + "\\" + dir.substr(2) : dir.substr(0, 2) + "\\" + dir.substr(2),
        CurrentDir);
  }
  // A "\"-rooted dir takes the drive of the current directory: "\tmp" with "C:\work" current gives
  // "C:\tmp".
  if (dir[0] == '\\') return QualifyWindows(ExtractFileDrive(current) + dir, CurrentDir);
  return QualifyWindows(current + "\\" + dir, CurrentDir);
}

std::string QualifyPosix(const std::string& Dir, const std::string& CurrentDir) {
  const std::string dir = Replace(Dir, '\\', '/');
  // Backslashes have already become separators here, so "\var\log" reads as "/var/log".
  if (!dir.empty() && dir[0] == '/') return Normalise("/", dir.substr(1), '/');
  const std::string current = CurrentDir.empty() ? "/" : QualifyPosix(CurrentDir, "/");
  // With "/home/u" current, "../x" gives "/home/x"; an empty Dir gives the current directory.
  return Normalise("/", current.substr(1) + "/" + dir, '/');
}

std::string GetAbsoluteFileNameWindows(const std::string& FileName, const std::string& BaseDir,
                                       const std::string& CurrentDir) {
  try {
    const std::string name = Replace(Trim(FileName), '/', '\\');
    std::string base = QualifyWindows(BaseDir, CurrentDir);
    // From here on, base ends with "\", which Parent and the final concatenation rely on.
    if (base.empty() || base.back() != '\\') base += '\\';
    if (name.empty()) return base;
    // Absolute names are returned as written, with no "." or ".." resolution.
    if (IsDrivePath(name) || StartsWith(name, "\\\\")) return name;
    if (StartsWith(name, ".\\"))
      return GetAbsoluteFileNameWindows(name.substr(2), base, CurrentDir);
    if (StartsWith(name, "..\\")) {
      const std::string parent = Parent(base, '\\');
      // With base "C:\a\b\", "..\x" gives "C:\a\x". With base "C:\a\" the climb would reach "C:\"
      // and fails, as does a parent of "\\" or no parent at all.
      if (parent.empty() || parent == "\\\\" || (parent.size() == 3 && IsDrivePath(parent)))
        Fail(FileName, BaseDir);
      return GetAbsoluteFileNameWindows(name.substr(3), parent, CurrentDir);
    }
    if (name[0] == '\\') {
      const std::string drive = ExtractFileDrive(base);
      // Only a drive-letter base can supply the root: base "C:\a\" with "\x" gives "C:\x", while a
      // network base fails.
      if (drive.size() != 2 || drive[1] != ':') Fail(FileName, BaseDir);
      return drive + name;
    }
    return base + name;
  } catch (const std::exception&) {
    Fail(FileName, BaseDir);
  }
}

std::string GetAbsoluteFileNamePosix(const std::string& FileName, const std::string& BaseDir,
                                     const std::string& CurrentDir) {
  try {
    const std::string name = Replace(Trim(FileName), '\\', '/');
    std::string base = QualifyPosix(BaseDir, CurrentDir);
    // QualifyPosix returns at least "/" here, so back() always has a character to read.
    if (base.back() != '/') base += '/';
    if (name.empty()) return base;
    if (name[0] == '/') return name;
    if (StartsWith(name, "./")) return GetAbsoluteFileNamePosix(name.substr(2), base, CurrentDir);
    if (StartsWith(name, "../")) {
      const std::string parent = Parent(base, '/');
      // With base "/a/b/", "../x" gives "/a/x"; from "/a/" the parent would be "/", and the call
      // fails.
      if (parent.empty() || parent == "/") Fail(FileName, BaseDir);
      return GetAbsoluteFileNamePosix(name.substr(3), parent, CurrentDir);
    }
    return base + name;
  } catch (const std::exception&) {
    Fail(FileName, BaseDir);
  }
}

namespace {

bool IsMaskSeparator(char c) {
  return c == '\\' || c == '/';
}

bool HasDrive(const std::string& path) {
  return path.size() >= 2 && path[1] == ':';
}

// Where the mask begins: after the last separator, else after a drive.
size_t MaskStart(const std::string& path) {
  size_t p = path.size();
  while (p > 0 && !IsMaskSeparator(path[p - 1])) --p;
  // "K:*.log" has no separator, so its mask starts just after the drive, at 2.
  if (p == 0 && HasDrive(path)) p = 2;
  return p;
}

}  // namespace

std::string MaskDirectoryPart(const std::string& path) {
  const size_t start = MaskStart(path);
  if (start == 0) return std::string();
  if (!IsMaskSeparator(path[start - 1])) return path.substr(0, start);  // "K:" alone
  const size_t sep = start - 1;
  // A mask right after a leading separator, as in "\*.log", has that separator alone as its
  // directory.
  if (sep == 0) return path.substr(0, 1);
  // "K:\*.log" keeps its root separator and gives "K:\"; "K:\data\*.log" takes the last path and
  // gives "K:\data".
  if (sep == 2 && HasDrive(path)) return path.substr(0, 3);
  return path.substr(0, sep);
}

std::string MaskNamePart(const std::string& path) {
  // "K:\data\*.log" gives "*.log"; with neither separator nor drive, the whole path is the name.
  return path.substr(MaskStart(path));
}

}  // namespace korvane
