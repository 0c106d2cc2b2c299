/*
 * Loads libcurl at run time and offers small owners for its handles. The first call to Api opens
 * the library, binds every entry point used, and runs the global initialisation. Any failure is
 * kept as a French reason that every later Api call throws again, since the load is never retried.
 * TCurlEasy and TCurlSlist take the bound functions from Api and release their handles in their
 * destructors.
 */
#include "delivery/CurlLibrary.h"

#include <utility>

#include "platform/DynamicLibrary.h"

namespace korvane {

class TCurlLibraryState {
 public:
  platform::DynamicLibrary library;
  TCurlApi api{};
  std::string error;  // why the library cannot be used; empty when it can
};

namespace {

template <typename F>
void Bind(platform::DynamicLibrary& lib, F& slot, const char* name, std::string& error) {
  slot = reinterpret_cast<F>(lib.Symbol(name));
  // Only the first missing symbol's reason is kept; later lookups still run and leave their slots
  // null.
  if (slot == nullptr && error.empty()) error = lib.Error();
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

void Load(TCurlLibraryState& s, const std::vector<std::string>& names,
          const std::vector<std::string>& folders) {
  std::string reason, name;
  s.library = platform::OpenFromFolders(names, folders, reason, name);
  if (!s.library.IsOpen()) {
    s.error =
        "Bibliothèque cliente HTTP/SMTP libcurl introuvable (" + JoinNames(names) + ") : " + reason;
    return;
  }
  TCurlApi& a = s.api;
  std::string& e = s.error;
  Bind(s.library, a.global_init, "curl_global_init", e);
  Bind(s.library, a.easy_init, "curl_easy_init", e);
  Bind(s.library, a.easy_setopt, "curl_easy_setopt", e);
  Bind(s.library, a.easy_perform, "curl_easy_perform", e);
  Bind(s.library, a.easy_getinfo, "curl_easy_getinfo", e);
  Bind(s.library, a.easy_cleanup, "curl_easy_cleanup", e);
  Bind(s.library, a.easy_strerror, "curl_easy_strerror", e);
  Bind(s.library, a.slist_append, "curl_slist_append", e);
  Bind(s.library, a.slist_free_all, "curl_slist_free_all", e);
  Bind(s.library, a.mime_init, "curl_mime_init", e);
  Bind(s.library, a.mime_free, "curl_mime_free", e);
  Bind(s.library, a.mime_addpart, "curl_mime_addpart", e);
  Bind(s.library, a.mime_data, "curl_mime_data", e);
  Bind(s.library, a.mime_type, "curl_mime_type", e);
  Bind(s.library, a.mime_filename, "curl_mime_filename", e);
  Bind(s.library, a.mime_encoder, "curl_mime_encoder", e);
  Bind(s.library, a.mime_headers, "curl_mime_headers", e);
  Bind(s.library, a.mime_subparts, "curl_mime_subparts", e);
  // Global initialisation runs only when every symbol was bound, so no null function is ever
  // called here.
  if (e.empty()) {
    const CURLcode rc = a.global_init(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK) e = a.easy_strerror(rc);
  }
  // The reason is prefixed with the file that was actually opened.
  if (!e.empty()) e = "Bibliothèque cliente HTTP/SMTP libcurl inutilisable (" + name + ") : " + e;
}

}  // namespace

TCurlLibrary::TCurlLibrary(std::vector<std::string> fileNames, std::vector<std::string> folders)
    : fileNames_(std::move(fileNames)), folders_(std::move(folders)) {}

// The library's global clean-up is not called: other users of the library in
// the process may still hold handles, and the process's end frees it all.
TCurlLibrary::~TCurlLibrary() {
  delete state_;
}

const TCurlApi& TCurlLibrary::Api() {
  // The state is made once, so after a failed load every later call throws the same stored error.
  if (state_ == nullptr) {
    state_ = new TCurlLibraryState;
    Load(*state_, fileNames_, folders_);
  }
  if (!state_->error.empty()) throw ECurlLibraryError(state_->error);
  return state_->api;
}

bool TCurlLibrary::Loaded() const {
  // False before the first Api call as well as after a failed load.
  return state_ != nullptr && state_->error.empty();
}

// The name the system gives the library with its interface version first,
// then the names of builds that carry their version in the base name or none.
std::vector<std::string> CurlLibraryFileNames() {
  return {platform::SystemLibraryFileName("curl", "4"), platform::ModuleFileName("libcurl-4"),
          platform::ModuleFileName("libcurl")};
}

std::vector<std::string> CurlLibraryFolders() {
  return {platform::ExecutableFolder(), platform::SystemLibraryFolder()};
}

TCurlLibrary& CurlLibrary() {
  // The instance is never deleted, so it stays usable even while other static objects are being
  // destroyed at exit.
  static TCurlLibrary* library = new TCurlLibrary(CurlLibraryFileNames());
  return *library;
}

TCurlEasy::TCurlEasy(TCurlLibrary& lib) : api_(lib.Api()) {
  handle_ = api_.easy_init();
  if (handle_ == nullptr) throw ECurlLibraryError("curl_easy_init : échec");
  // With an error buffer set, ErrorText can give libcurl's detailed message in preference to the
  // generic text for the code.
  Check(api_.easy_setopt(handle_, CURLOPT_ERRORBUFFER, error_));
}

TCurlEasy::~TCurlEasy() {
  if (handle_ != nullptr) api_.easy_cleanup(handle_);
}

void TCurlEasy::Check(CURLcode code) const {
  if (code != CURLE_OK) throw ECurlLibraryError(ErrorText(code));
}

long TCurlEasy::ResponseCode() const {
  long code = 0;
  // A failed query reports 0, the same as no response code at all.
  if (api_.easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) return 0;
  return code;
}

std::string TCurlEasy::ErrorText(CURLcode code) const {
  if (error_[0] != '\0') return error_;
  return api_.easy_strerror(code);
}

TCurlSlist::~TCurlSlist() {
  if (list_ != nullptr) api_.slist_free_all(list_);
}

void TCurlSlist::Append(const std::string& text) {
  // On failure the old list is left in place and is still freed by the destructor.
  curl_slist* longer = api_.slist_append(list_, text.c_str());
  if (longer == nullptr) throw ECurlLibraryError("curl_slist_append : mémoire insuffisante");
  list_ = longer;
}

curl_slist* TCurlSlist::Release() {
  // Ownership passes to the caller, and the destructor then frees nothing.
  return std::exchange(list_, nullptr);
}

}  // namespace korvane
