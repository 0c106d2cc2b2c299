// The configuration service's calls as bytes: the request of an operation
// (SOAP 1.1, RPC style with SOAP encoding, an attachment as a MIME part named
// by cid:) and the reading of its answer. No network here: the client in
// ConfigService.h carries these bytes over HTTP.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "delivery/uKorvane_ConfigCheckerIntf.h"

namespace korvane {

// The namespace of every operation element: the unit's and the interface's
// names.
extern const char* const kConfigCheckerNamespace;

// The value of the SOAPAction header of an operation, double quotes included.
std::string SoapActionOf(const std::string& operation);

// A new GUID as text without braces, upper-case hexadecimal in groups of
// 8-4-4-4-12 (random, version 4).
std::string NewGuidText();

// One call on the wire.
struct TSoapRequest {
  std::string SoapAction;   // header value, with its double quotes
  std::string ContentType;  // header value
  std::string Body;
};

// The name of the file name parameter of an operation of the interface, with
// its letter case ("Filename", "ClientFilename", "FileName"); empty for a
// name the interface does not have.
std::string ParameterNameOf(const std::string& operation);

// The request of `operation` with its file name parameter (`value`, in
// Windows-1252) and, when `attachment` is given, the attachment as the
// parameter "Attachment". `newId` makes each content identifier and the MIME
// boundary's unique part. An operation the interface lacks raises
// std::logic_error: a fault of the caller.
TSoapRequest BuildSoapRequest(const std::string& operation, const std::string& value,
                              const TSOAPAttachment* attachment,
                              const std::function<std::string()>& newId = NewGuidText);

// What an answer carries: the text of its "return" element (Windows-1252),
// and the MIME part that element names, if it names one.
struct TSoapAnswer {
  std::string ReturnText;
  bool HasAttachment = false;
  std::string AttachmentBytes;
};

// The largest SOAP envelope read as a document. The service's envelopes are a
// few hundred bytes, a file travelling beside them as an attachment; a
// document takes many times its size in memory once read (an element costs a
// node of some sixty bytes, "<a/>" four), so nothing larger is read.
constexpr size_t kMaxSoapEnvelopeBytes = 64 * 1024;
// The most parts a multipart answer may have: the service sends the envelope
// and at most one attachment.
constexpr size_t kMaxMimeParts = 16;

// Reads the answer to `operation` from its Content-Type and body, in one pass
// over the body: every search stays within the part it reads, an attachment is
// copied once and only the envelope is parsed. A SOAP fault raises ESOAPFault
// with the fault's text; anything else than the expected answer raises
// ESOAPResponseError. Texts of the service in a message are made harmless for
// a log line (PeerText).
TSoapAnswer ReadSoapAnswer(const std::string& operation, std::string_view contentType,
                           std::string_view body);

// The XML Schema boolean ("true", "false", "1", "0") and double of a return
// text; ESOAPResponseError for anything else.
bool SoapBoolean(const std::string& text);
double SoapDouble(const std::string& text);
// A double that is a date-time: a day count of years 1 to 9999, the dates the
// agent can convert; ESOAPResponseError for anything else.
double SoapDateTime(const std::string& text);

}  // namespace korvane
