// Run-time loading of optional libraries. What only some stations need (the
// window toolkit, a database client) is opened when it is first needed, so
// the agent that never needs it never maps it.
#pragma once

#include <string>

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
  // Opens a library by its file name alone (looked for where the system looks
  // for libraries) or by a path. Every symbol it needs is bound at once, so a
  // missing one fails here rather than in the middle of a run. On failure
  // IsOpen() is false and Error() tells why.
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

}  // namespace korvane::platform
