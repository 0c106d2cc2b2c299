// Fuzz target of the reader of the configuration service's answers (libFuzzer):
// the multipart splitting, the envelope and the values of its return. Whatever
// the input, reading ends with an answer or with one of the two errors the
// reader documents, every message free of control characters; anything else
// (another exception, a memory error, undefined behaviour, a long run, a large
// allocation) is a finding. Built and run by tests/fuzz/run.sh.
//
// An input is one byte choosing the operation, the Content-Type up to the
// first line feed, and the body after it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/DateTime.h"
#include "delivery/SoapWire.h"

namespace {

const char* const kOperations[] = {
    "isConfigFileAvailable",
    "GetConfigFileServerDateTime",
    "GetConfigFileServerDateTimeDouble",
    "GetClientConfigFileFromServer",
    "SendClientConfigFileToServer",
    "SendResultFileToServer",
};

// A message that will be logged carries no control character of the peer's.
void CheckMessage(const korvane::Exception& e) {
  for (const char c : e.Message())
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
}

void ReadValues(const std::string& text) {
  try {
    (void)korvane::SoapBoolean(text);
  } catch (const korvane::ESOAPResponseError& e) {
    CheckMessage(e);
  }
  try {
    const double date = korvane::SoapDateTime(text);
    (void)korvane::DateTimeToStr(korvane::TDateTime(date));
  } catch (const korvane::ESOAPResponseError& e) {
    CheckMessage(e);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string operation = kOperations[data[0] % (sizeof kOperations / sizeof *kOperations)];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t lineEnd = rest.find('\n');
  const std::string_view contentType = rest.substr(0, lineEnd);
  const std::string_view body =
      lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 1);
  try {
    const korvane::TSoapAnswer answer = korvane::ReadSoapAnswer(operation, contentType, body);
    if (answer.AttachmentBytes.size() > body.size()) std::abort();
    ReadValues(answer.ReturnText);
  } catch (const korvane::ESOAPResponseError& e) {
    CheckMessage(e);
  } catch (const korvane::ESOAPFault& e) {
    CheckMessage(e);
  }
  return 0;
}
