// The one way the agent loads an optional library (a database client, the
// system's proxy reader): the file names to try in known folders only
// (OpenFromFolders), one attempt, the outcome of that attempt remembered, and
// a bind table that binds every function at once, so that a library missing
// one fails when it is loaded rather than in the middle of a run.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/DynamicLibrary.h"

namespace korvane::platform {

// Binds the functions of a library's table: every slot is tried (a slot whose
// function is missing stays null), and the first that is missing is the
// table's failure.
class TBindTable {
 public:
  explicit TBindTable(DynamicLibrary& library) : library_(library) {}

  template <typename F>
  void operator()(F*& slot, const char* name) {
    Outcome bound = library_.Bind(slot, name);
    if (result_.Ok() && !bound.Ok()) result_ = std::move(bound);
  }
  [[nodiscard]] const Outcome& Result() const { return result_; }

 private:
  DynamicLibrary& library_;
  Outcome result_;
};

// Where an optional library is looked for: its file names, in these folders.
struct TLibraryPlaces {
  std::vector<std::string> FileNames;
  std::vector<std::string> Folders;
};

// Opens the library from its places into `library` and binds `api` with
// `bind`. `opened` names the file opened, and stays empty when none could be:
// the failure is then the opening's, else that of the first function missing.
template <typename Api>
Outcome LoadLibraryApi(const TLibraryPlaces& places, DynamicLibrary& library, std::string& opened,
                       Api& api, void (*bind)(TBindTable&, Api&)) {
  opened.clear();
  Outcome found = OpenFromFolders(places.FileNames, places.Folders, library, opened);
  if (!found.Ok()) {
    opened.clear();
    return found;
  }
  TBindTable table(library);
  bind(table, api);
  return table.Result();
}

// A library loaded at most once in the life of the process, at the first
// call that needs it, and kept: the library may keep state (connections,
// plug-ins, a thread still running) that must outlive every handle. Later
// calls get the outcome of that one attempt.
template <typename Api>
class TOptionalLibrary {
 public:
  using BindAll = void (*)(TBindTable&, Api&);

  // `places` is asked at the attempt, not before (it may read the registry).
  TOptionalLibrary(std::function<TLibraryPlaces()> places, BindAll bind)
      : places_(std::move(places)), bind_(bind) {}

  const Outcome& Load() {
    std::call_once(once_, [this] {
      outcome_ = LoadLibraryApi(places_(), library_, opened_, api_, bind_);
      loaded_ = outcome_.Ok();
    });
    return outcome_;
  }
  // Whether the attempt was made and succeeded, without making it.
  [[nodiscard]] bool Loaded() const { return loaded_; }
  // The functions; only once Load() succeeded.
  [[nodiscard]] const Api& Functions() const { return api_; }
  // The file opened; empty when none could be.
  [[nodiscard]] const std::string& Opened() const { return opened_; }

 private:
  std::function<TLibraryPlaces()> places_;
  BindAll bind_;
  std::once_flag once_;
  Outcome outcome_;
  std::atomic<bool> loaded_{false};
  DynamicLibrary library_;
  Api api_{};
  std::string opened_;
};

}  // namespace korvane::platform
