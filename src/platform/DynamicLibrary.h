// Run-time loading of optional libraries. What only some stations need (the
// window toolkit, a database client) is opened when it is first needed, so
// the agent that never needs it never maps it.
#pragma once

#include <string>
#include <vector>

#include "platform/Outcome.h"

// Marks the one entry a module of ours exports to the program that loads it.
#if defined(_WIN32)
#define KORVANE_MODULE_ENTRY extern "C" __declspec(dllexport)
#else
#define KORVANE_MODULE_ENTRY extern "C" __attribute__((visibility("default")))
#endif

namespace korvane::platform {

// One opened library, closed when the object goes. Names and paths are the
// agent's Windows-1252 text. Opening, finding a symbol and closing answer with
// an Outcome (Outcome.h): its reason names what failed ("symbole absent: f:
// ..." on Windows) and is what the agent's messages show after their own
// words; the system's code is GetLastError() on Windows and 0 here, where the
// loader gives only a text.
class DynamicLibrary {
 public:
  DynamicLibrary() = default;  // holds nothing
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Opens a library by its file name alone or by a full path, closing what
  // the object held; a relative path (which the current folder would
  // complete) is refused. A name alone is looked for in the system's own
  // folders of libraries (on Windows: the executable's folder and the system
  // folder), never in the current folder or along the PATH; what a library
  // itself needs is looked for beside it first. Every symbol it needs is bound
  // at once, so a missing one fails here rather than in the middle of a run.
  // On failure IsOpen() is false.
  Outcome Open(const std::string& nameOrPath);
  [[nodiscard]] bool IsOpen() const { return handle_ != nullptr; }
  // The address of an exported symbol in `address`; a failure, with
  // `address` null, when the library has none of that name or is not open.
  Outcome Symbol(const std::string& name, void*& address);
  // Binds `slot`, a pointer to a function (for example int(*)(int)), to the
  // exported function `name`; a failure, with `slot` null, when there is none.
  template <typename F>
  Outcome Bind(F*& slot, const std::string& name) {
    void* address = nullptr;
    Outcome found = Symbol(name, address);
    slot = reinterpret_cast<F*>(address);
    return found;
  }
  // Closes the library now; nothing of it may be used afterwards.
  Outcome Close();

 private:
  void* handle_ = nullptr;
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
// by name), each with every name of `fileNames`. The first that opens is put
// in `library` and `opened` receives what was opened (the folder and the
// name). Otherwise `library` is left not open and the failure tells why: the
// reason of the first file that was there but could not be opened, else that
// none was found in those folders. Neither the current folder nor the PATH is
// ever looked in.
Outcome OpenFromFolders(const std::vector<std::string>& fileNames,
                        const std::vector<std::string>& folders, DynamicLibrary& library,
                        std::string& opened);

}  // namespace korvane::platform
