// The HTTP and SMTP client library (libcurl), loaded when the first call needs
// it: a station that neither talks to the configuration service nor forwards
// its status files never maps it. The C header gives the types and constants
// only; every function is reached through the table below.
#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

#include "base/Exceptions.h"

namespace korvane {

// The client library cannot be loaded or lacks a function this layer needs.
class ECurlLibraryError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "ECurlLibraryError"; }
};

// The functions of the library this layer uses, bound at its loading.
struct TCurlApi {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
  decltype(&curl_mime_init) mime_init;
  decltype(&curl_mime_free) mime_free;
  decltype(&curl_mime_addpart) mime_addpart;
  decltype(&curl_mime_data) mime_data;
  decltype(&curl_mime_type) mime_type;
  decltype(&curl_mime_filename) mime_filename;
  decltype(&curl_mime_encoder) mime_encoder;
  decltype(&curl_mime_headers) mime_headers;
  decltype(&curl_mime_subparts) mime_subparts;
};

class TCurlLibraryState;

// The folders the library is taken from, in order: the executable's, then the
// system's libraries. Never the current folder or the PATH.
std::vector<std::string> CurlLibraryFolders();

// One loading of the library, tried under each of a list of file names in
// each of a list of folders in turn (platform::OpenFromFolders). The loading
// happens at the first Api() call; global initialisation of the library runs
// once then.
class TCurlLibrary {
 public:
  explicit TCurlLibrary(std::vector<std::string> fileNames,
                        std::vector<std::string> folders = CurlLibraryFolders());
  ~TCurlLibrary();
  TCurlLibrary(const TCurlLibrary&) = delete;
  TCurlLibrary& operator=(const TCurlLibrary&) = delete;

  // The library's functions; raises ECurlLibraryError, with the same message
  // at every call, when the library cannot be used.
  const TCurlApi& Api();
  // True once the library has been loaded and initialised, without loading it.
  bool Loaded() const;
  const std::vector<std::string>& FileNames() const { return fileNames_; }

 private:
  std::vector<std::string> fileNames_;
  std::vector<std::string> folders_;
  TCurlLibraryState* state_ = nullptr;  // created by the first Api() call
};

// The file names the library is looked for under on this system.
std::vector<std::string> CurlLibraryFileNames();
// The process's one loading of the library (kept until exit: the library's
// global state must outlive every handle).
TCurlLibrary& CurlLibrary();

// An easy handle of the library, cleaned up when the object goes. It keeps
// the library's error text of the last transfer.
class TCurlEasy {
 public:
  explicit TCurlEasy(TCurlLibrary& lib = CurlLibrary());  // raises ECurlLibraryError
  ~TCurlEasy();
  TCurlEasy(const TCurlEasy&) = delete;
  TCurlEasy& operator=(const TCurlEasy&) = delete;

  CURL* Handle() const { return handle_; }
  const TCurlApi& Api() const { return api_; }
  // Sets an option; an option the library refuses raises ECurlLibraryError.
  template <typename T>
  void SetOpt(CURLoption option, T value) {
    Check(api_.easy_setopt(handle_, option, value));
  }
  CURLcode Perform() { return api_.easy_perform(handle_); }
  long ResponseCode() const;
  // The library's own text for a failed transfer: its detailed message when
  // it left one, else the code's text.
  std::string ErrorText(CURLcode code) const;

 private:
  void Check(CURLcode code) const;
  const TCurlApi& api_;
  CURL* handle_ = nullptr;
  char error_[CURL_ERROR_SIZE] = {};
};

// A list of texts for the library (header lines, recipients), freed when the
// object goes.
class TCurlSlist {
 public:
  explicit TCurlSlist(const TCurlApi& api) : api_(api) {}
  ~TCurlSlist();
  TCurlSlist(const TCurlSlist&) = delete;
  TCurlSlist& operator=(const TCurlSlist&) = delete;

  void Append(const std::string& text);  // raises ECurlLibraryError when out of memory
  curl_slist* Get() const { return list_; }
  // Gives the list up to an owner of the library's (a MIME part's headers).
  curl_slist* Release();

 private:
  const TCurlApi& api_;
  curl_slist* list_ = nullptr;
};

}  // namespace korvane
