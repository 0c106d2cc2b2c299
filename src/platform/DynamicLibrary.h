// Run-time loading of optional libraries. What only some stations need (the
// window toolkit, a database client) is opened when it is first needed, so
// the agent that never needs it never maps it.
#pragma once

#include <string>
#include <vector>

// Marks the one entry a module of ours exports to the program that loads it.
#if defined(_WIN32)
#define KORVANE_MODULE_ENTRY extern "C" __declspec(dllexport)
#else
#define KORVANE_MODULE_ENTRY extern "C" __attribute__((visibility("default")))
#endif

namespace korvane::platform {

// One opened library, closed when the object goes. Names and paths are the
// agent's Windows-1252 text; Error() is too.
class DynamicLibrary {
 public:
  DynamicLibrary() = default;  // holds nothing
  // Opens a library by its file name alone or by a full path; a relative path
  // (which the current folder would complete) is refused. A name alone is
  // looked for in the system's own folders of libraries (on Windows: the
  // executable's folder and the system folder), never in the current folder
  // or along the PATH; what a library itself needs is looked for beside it
  // first. Every symbol it needs is bound at once, so a missing one fails here
  // rather than in the middle of a run. On failure IsOpen() is false and
  // Error() tells why.
  explicit DynamicLibrary(const std::string& nameOrPath);
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  [[nodiscard]] bool IsOpen() const { return handle_ != nullptr; }
  // The address of an exported symbol; nullptr, with Error() set, when the
  // library has none of that name or is not open.
  [[nodiscard]] void* Symbol(const std::string& name);
  // An exported function of the given type (for example int(int)).
  template <typename F>
  [[nodiscard]] F* Function(const std::string& name) {
    return reinterpret_cast<F*>(Symbol(name));
  }
  // Binds `slot`, a pointer to a function, to the exported function `name`;
  // false, with Error() telling why, when the library has none of that name.
  template <typename F>
  [[nodiscard]] bool Bind(F*& slot, const std::string& name) {
    slot = reinterpret_cast<F*>(Symbol(name));
    return slot != nullptr;
  }
  // The system's reason for the last failure of this object, empty if none.
  const std::string& Error() const { return error_; }
  // Closes the library now; nothing of it may be used afterwards.
  void Close();

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// The file name of a loadable module of the agent on this system: the base
// name "korvane_view" gives "korvane_view.so" here ("korvane_view.dll" on
// Windows).
std::string ModuleFileName(const std::string& baseName);

// The file name of a library installed on the system, by the base name its
// makers give it and the major version of its interface on systems that
// number them: ("fbclient", "2") gives "libfbclient.so.2" here
// ("fbclient.dll" on Windows, where the version plays no part).
std::string SystemLibraryFileName(const std::string& baseName, const std::string& majorVersion);

// The folder of the running executable, with its trailing separator.
std::string ExecutableFolder();
// Where the system keeps its own libraries, with its trailing separator (the
// system folder of Windows). Empty here: the system's loader is asked for the
// library by name, and it looks in the system's folders of libraries (and in
// those LD_LIBRARY_PATH names), never in the current folder.
std::string SystemLibraryFolder();

// An optional library, taken from known folders only: each folder of
// `folders` in turn (full paths ending with their separator; an empty one
// stands for SystemLibraryFolder() where that is empty: the system's loader,
// by name), each with every name of `fileNames`. The first that opens is
// returned. Otherwise the library returned is not open and `error` tells
// why: the reason of the first file that was there but could not be opened,
// else that none was found in those folders. `opened` receives what was
// opened (the folder and the name). Neither the current folder nor the PATH is
// ever looked in.
[[nodiscard]] DynamicLibrary OpenFromFolders(const std::vector<std::string>& fileNames,
                                             const std::vector<std::string>& folders,
                                             std::string& error, std::string& opened);

}  // namespace korvane::platform
