/*
 * Builds the SOAP requests sent to the configuration checker service and reads its answers. A
 * request is a plain text/xml envelope holding one string parameter, or a multipart/related body
 * whose second part carries a binary attachment referred to by "cid:". An answer is split into
 * MIME parts when it is multipart, its root envelope is parsed with pugixml, a Fault becomes
 * ESOAPFault, and the "return" element is followed through "#id" or "cid:" references. Text
 * crosses as UTF-8 on the wire and Windows-1252 in the program. The last three functions turn the
 * return text into a boolean, a number or a date value.
 */
#include "delivery/SoapWire.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <pugixml.hpp>
#include <random>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "base/Convert.h"
#include "base/DateTime.h"
#include "base/PeerText.h"
#include "base/Win1252.h"

namespace korvane {

// Used both as the NS1 namespace of the operation element and as the prefix of the SOAPAction
// header, so the two always agree.
const char* const kConfigCheckerNamespace = "urn:uKorvane_ConfigCheckerIntf-IKorvane_ConfigChecker";

namespace {

constexpr const char* kEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kEncodingNs = "http://schemas.xmlsoap.org/soap/encoding/";

// Text for an XML element or a double-quoted attribute, in UTF-8.
std::string XmlText(const std::string& win1252) {
  // Converted before escaping: every byte of a multi-byte UTF-8 sequence is at least 0x80, so none
  // can match the ASCII cases below.
  const std::string utf8 = Win1252ToUtf8(win1252);
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\r':
        out += "&#13;";
        break;  // a raw CR would be read as a line end
      default:
        out += c;
    }
  }
  return out;
}

// Called only after BuildSoapRequest has found operation in ParameterNameOf's table, so it is one
// of those six names and is written unescaped.
std::string Envelope(const std::string& operation, const std::string& inner) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") +
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + kEnvelopeNs +
         "\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
         " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:SOAP-ENC=\"" +
         kEncodingNs + "\"><SOAP-ENV:Body SOAP-ENV:encodingStyle=\"" + kEncodingNs +
         "\"><NS1:" + operation + " xmlns:NS1=\"" + kConfigCheckerNamespace + "\">" + inner +
         "</NS1:" + operation + "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// A text of the service quoted in a message: control characters made visible
// and cut to a length that keeps the log line readable.
std::string Shown(std::string_view text) {
  constexpr size_t kMax = 120;
  // The length is checked on the raw text, before PeerText makes control characters visible; a
  // 200-byte text shows its first 120 bytes and "...".
  return text.size() <= kMax ? PeerText(text) : PeerText(text.substr(0, kMax)) + "...";
}

[[noreturn]] void Unexpected(const std::string& operation, const std::string& why) {
  throw ESOAPResponseError("Réponse inattendue du service à " + operation + " : " + why);
}

// "SOAP-ENV:Body" gives "Body", so elements are matched whatever prefix the service chose.
std::string_view LocalName(const char* name) {
  std::string_view n(name);
  const size_t colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Returns the first element child with that local name, skipping text nodes; the null node it
// returns otherwise tests false.
pugi::xml_node ChildNamed(pugi::xml_node parent, std::string_view local) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && LocalName(c.name()) == local) return c;
  return {};
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Removes one enclosing pair only: "<abc>" gives "abc", while "<abc" is kept as it is.
std::string_view WithoutAngles(std::string_view id) {
  return id.size() >= 2 && id.front() == '<' && id.back() == '>' ? id.substr(1, id.size() - 2) : id;
}

// A header value's "name=value" parameter (quoted or not); empty when absent.
std::string_view HeaderParameter(std::string_view value, std::string_view name) {
  // Parameters are looked for only after the first ';', so the media type itself is never taken as
  // one. For "multipart/related; boundary=\"b1\"; start=\"<e>\"", asking for boundary gives b1.
  // The search stops with empty at a segment that has no '='.
  size_t at = value.find(';');
  while (at != std::string_view::npos) {
    size_t p = at + 1;
    while (p < value.size() && IsSpace(value[p])) ++p;
    const size_t eq = value.find('=', p);
    if (eq == std::string_view::npos) return {};
    const std::string_view key = TrimSpaces(value.substr(p, eq - p));
    size_t v = eq + 1;
    std::string_view text;
    if (v < value.size() && value[v] == '"') {
      size_t close = value.find('"', v + 1);
      if (close == std::string_view::npos) close = value.size();
      text = value.substr(v + 1, close - v - 1);
      // The next ';' is searched from the closing quote, so a ';' inside the quotes does not end
      // the value.
      at = value.find(';', close);
    } else {
      const size_t end = value.find(';', v);
      text = TrimSpaces(value.substr(v, end == std::string_view::npos ? end : end - v));
      at = end;
    }
    // The first matching key wins; later duplicates are not seen.
    if (SameText(key, name)) return text;
  }
  return {};
}

// A part of a multipart body: views into the body, nothing copied.
struct TMimePart {
  std::string_view ContentId;  // without its angle brackets
  std::string_view Bytes;
};

// Reads a part's header lines (each ended by CR LF) into `part`.
void ReadPartHeaders(const std::string& operation, std::string_view headers, TMimePart& part) {
  size_t h = 0;
  while (h < headers.size()) {
    // Lines without a colon are skipped; once e reaches the end, h passes it and the loop ends.
    size_t e = headers.find("\r\n", h);
    if (e == std::string_view::npos) e = headers.size();
    const std::string_view line = headers.substr(h, e - h);
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      const std::string_view name = TrimSpaces(line.substr(0, colon));
      const std::string_view value = TrimSpaces(line.substr(colon + 1));
      if (SameText(name, "content-id")) part.ContentId = WithoutAngles(value);
      // The content is taken as raw bytes, so any other transfer encoding, base64 included, is
      // refused rather than misread.
      if (SameText(name, "content-transfer-encoding") && !SameText(value, "binary") &&
          !SameText(value, "8bit") && !SameText(value, "7bit"))
        Unexpected(operation, "codage de partie MIME non pris en charge (" + Shown(value) + ")");
    }
    h = e + 2;
  }
}

// The parts of a multipart body; ESOAPResponseError when it is not one. Each
// search starts where the previous one ended or stays inside the part being
// read, so the body is gone through once whatever it holds.
std::vector<TMimePart> SplitMultipart(const std::string& operation, std::string_view body,
                                      std::string_view boundary) {
  constexpr size_t kMaxBoundary = 70;  // the longest boundary MIME allows
  if (boundary.empty()) Unexpected(operation, "multipart sans délimiteur (boundary)");
  if (boundary.size() > kMaxBoundary) Unexpected(operation, "délimiteur MIME trop long");
  // The delimiter includes the CR LF before it, so the boundary text in the middle of a line never
  // splits a part; dashBoundary serves only for a body that starts right at its first delimiter.
  const std::string delimiter = "\r\n--" + std::string(boundary);
  const std::string_view dashBoundary = std::string_view(delimiter).substr(2);
  std::vector<TMimePart> parts;
  size_t at = body.substr(0, dashBoundary.size()) == dashBoundary ? 0 : body.find(delimiter);
  if (at == std::string_view::npos) Unexpected(operation, "délimiteur MIME absent du corps");
  // Moves past the CR LF, so at points to "--" and the same step below works for both cases.
  if (at != 0) at += 2;
  for (;;) {
    at += dashBoundary.size();
    // A "--" right after the boundary closes the body; anything after it is ignored.
    if (body.substr(at, 2) == "--") break;  // the closing delimiter
    const size_t lineEnd = body.find("\r\n", at);
    if (lineEnd == std::string_view::npos) Unexpected(operation, "partie MIME tronquée");
    // Searched from the end of the delimiter line, so for "--b\r\n--b--" the next delimiter starts
    // at lineEnd and the part is empty.
    const size_t next = body.find(delimiter, lineEnd);
    if (next == std::string_view::npos) Unexpected(operation, "partie MIME tronquée");
    // Bounds the memory an answer can make the reader spend on parts.
    if (parts.size() == kMaxMimeParts)
      Unexpected(operation, "plus de " + std::to_string(kMaxMimeParts) + " parties MIME");
    TMimePart part;
    if (next != lineEnd) {  // else a part without headers or content
      // The part, with the line break of the delimiter that ends it: a blank
      // line right before the delimiter ends the headers of an empty part.
      const size_t begin = lineEnd + 2;
      // Keeping the CR LF of the next delimiter lets "\r\n\r\n" be found even for empty content:
      // for "Content-ID: <x>\r\n" directly before the delimiter, the region is "Content-ID:
      // <x>\r\n\r\n", blank is 15, contentAt is 19, and Bytes is empty.
      const std::string_view region = body.substr(begin, next + 2 - begin);
      size_t contentAt = 2;  // no headers: the part begins with the blank line
      if (region.substr(0, 2) != "\r\n") {
        const size_t blank = region.find("\r\n\r\n");
        if (blank == std::string_view::npos)
          Unexpected(operation, "en-têtes de partie MIME mal formés");
        ReadPartHeaders(operation, region.substr(0, blank + 2), part);
        contentAt = blank + 4;
      }
      // Clamped to next so the content's length never goes below zero.
      const size_t content = begin + contentAt < next ? begin + contentAt : next;
      part.Bytes = body.substr(content, next - content);
    }
    parts.push_back(part);
    // Points at the "--" of the delimiter just found, ready for the next turn.
    at = next + 2;
  }
  if (parts.empty()) Unexpected(operation, "message multipart sans partie");
  return parts;
}

}  // namespace

std::string SoapActionOf(const std::string& operation) {
  // The header value carries its own double quotes, e.g. "\"urn:...#SendResultFileToServer\"".
  return std::string("\"") + kConfigCheckerNamespace + "#" + operation + "\"";
}

std::string NewGuidText() {
  static std::random_device device;
  std::array<uint8_t, 16> g{};
  // Each draw of the random device fills four bytes, lowest byte first.
  for (size_t i = 0; i < g.size(); i += 4) {
    const uint32_t r = device();
    for (size_t k = 0; k < 4; ++k) g[i + k] = static_cast<uint8_t>(r >> (8 * k));
  }
  g[6] = static_cast<uint8_t>((g[6] & 0x0F) | 0x40);  // version 4: random
  g[8] = static_cast<uint8_t>((g[8] & 0x3F) | 0x80);  // the standard variant
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  // Uppercase hex without braces, dashes after bytes 4, 6, 8 and 10: groups of 8, 4, 4, 4 and 12
  // digits.
  for (size_t i = 0; i < g.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[g[i] >> 4];
    out += kHex[g[i] & 0x0F];
  }
  return out;
}

std::string ParameterNameOf(const std::string& operation) {
  // The service names each operation's parameter with its own spelling, "FileName" and "Filename"
  // included; an unknown operation gives empty.
  static const std::array<std::pair<const char*, const char*>, 6> kParameters = {{
      {"isConfigFileAvailable", "Filename"},
      {"GetConfigFileServerDateTime", "ClientFilename"},
      {"GetConfigFileServerDateTimeDouble", "ClientFilename"},
      {"GetClientConfigFileFromServer", "Filename"},
      {"SendClientConfigFileToServer", "Filename"},
      {"SendResultFileToServer", "FileName"},
  }};
  for (const auto& [op, param] : kParameters)
    if (operation == op) return param;
  return {};
}

TSoapRequest BuildSoapRequest(const std::string& operation, const std::string& value,
                              const TSOAPAttachment* attachment,
                              const std::function<std::string()>& newId) {
  const std::string paramName = ParameterNameOf(operation);
  // An unknown operation is a mistake of the calling code, not of the service, hence logic_error
  // rather than a SOAP error.
  if (paramName.empty()) throw std::logic_error("unknown operation " + operation);
  TSoapRequest r;
  r.SoapAction = SoapActionOf(operation);
  std::string inner =
      "<" + paramName + " xsi:type=\"xsd:string\">" + XmlText(value) + "</" + paramName + ">";
  if (attachment == nullptr) {
    r.ContentType = "text/xml";
    r.Body = Envelope(operation, inner);
    return r;
  }
  // newId is called for the attachment part, then for the envelope, then once or more for the
  // boundary; a test's newId sees the calls in that order.
  const std::string partId = newId();
  const std::string envelopeId = newId();
  // The href names the Content-ID given to the second part below.
  inner += "<Attachment href=\"cid:" + partId + "\"/>";
  const std::string envelope = Envelope(operation, inner);
  // The boundary must occur in neither part; a fresh identifier makes that
  // all but certain, and it is checked.
  std::string boundary;
  do {
    boundary = "MIME_boundary_" + newId();
  } while (envelope.find(boundary) != std::string::npos ||
           attachment->Bytes.find(boundary) != std::string::npos);
  // start names the envelope's part, which is how ReadSoapAnswer finds the root part.
  r.ContentType = "multipart/related; boundary=\"" + boundary + "\"; type=\"text/xml\"; start=\"<" +
                  envelopeId + ">\"";
  r.Body = "--" + boundary +
           "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n"
           "Content-ID: <" +
           envelopeId + ">\r\n\r\n" + envelope + "\r\n--" + boundary +
           "\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n"
           "Content-ID: <" +
           partId + ">\r\n\r\n" + attachment->Bytes + "\r\n--" + boundary + "--\r\n";
  return r;
}

TSoapAnswer ReadSoapAnswer(const std::string& operation, std::string_view contentType,
                           std::string_view body) {
  // Only the media type before the first ';' decides how the body is read.
  const std::string_view mediaType = TrimSpaces(contentType.substr(0, contentType.find(';')));
  std::vector<TMimePart> parts;
  std::string_view xml;
  if (SameText(mediaType, "multipart/related")) {
    parts = SplitMultipart(operation, body, HeaderParameter(contentType, "boundary"));
    const std::string_view start = WithoutAngles(HeaderParameter(contentType, "start"));
    // Without start the first part is the root; with it, the last part whose Content-ID matches,
    // since later matches overwrite root.
    size_t root = 0;
    if (!start.empty()) {
      root = parts.size();
      for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].ContentId == start) root = i;
      if (root == parts.size()) Unexpected(operation, "partie racine " + Shown(start) + " absente");
    }
    xml = parts[root].Bytes;
  } else if (SameText(mediaType, "text/xml") || SameText(mediaType, "application/soap+xml")) {
    xml = body;
  } else {
    Unexpected(operation, "type de contenu \"" + Shown(contentType) + "\"");
  }
  // Checked before parsing, so an oversized envelope never reaches pugixml.
  if (xml.size() > kMaxSoapEnvelopeBytes)
    Unexpected(operation, "enveloppe SOAP trop volumineuse (" + std::to_string(xml.size()) +
                              " octets, au plus " + std::to_string(kMaxSoapEnvelopeBytes) + ")");

  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
  if (!parsed) Unexpected(operation, std::string("XML mal formé (") + parsed.description() + ")");
  const pugi::xml_node envelope = doc.document_element();
  if (LocalName(envelope.name()) != "Envelope") Unexpected(operation, "pas d'enveloppe SOAP");
  const pugi::xml_node soapBody = ChildNamed(envelope, "Body");
  if (!soapBody) Unexpected(operation, "enveloppe sans corps");
  // A Fault wins over any response element; its faultstring is converted to Windows-1252 and its
  // control characters made visible.
  if (const pugi::xml_node fault = ChildNamed(soapBody, "Fault")) {
    const pugi::xml_node text = ChildNamed(fault, "faultstring");
    throw ESOAPFault(text ? PeerText(Utf8ToWin1252(text.child_value())) : "Erreur SOAP sans texte");
  }
  // For example "SendResultFileToServerResponse", matched by local name.
  const pugi::xml_node response = ChildNamed(soapBody, operation + "Response");
  if (!response) Unexpected(operation, "élément " + operation + "Response absent");
  pugi::xml_node ret = ChildNamed(response, "return");
  if (!ret) Unexpected(operation, "élément return absent");
  // A value sent as a separate element under the body, referred to by "#id".
  const std::string_view ref = ret.attribute("href").value();
  // The target is the first direct child of Body whose id attribute equals the text after '#'.
  if (ref.size() > 1 && ref[0] == '#') {
    pugi::xml_node target;
    for (pugi::xml_node c = soapBody.first_child(); c && !target; c = c.next_sibling())
      if (c.type() == pugi::node_element && ref.substr(1) == c.attribute("id").value()) target = c;
    if (!target) Unexpected(operation, "référence " + Shown(ref) + " sans élément");
    ret = target;
  }
  TSoapAnswer answer;
  // The text of the element's first text child, empty when it has none.
  answer.ReturnText = Utf8ToWin1252(ret.child_value());
  // Read from the target when "#id" was followed. For a text/xml answer parts is empty, so any
  // "cid:" reference ends in the error below.
  const std::string_view href = ret.attribute("href").value();
  if (href.rfind("cid:", 0) == 0) {
    const std::string_view id = href.substr(4);
    const TMimePart* found = nullptr;
    for (const TMimePart& p : parts)
      if (p.ContentId == id) found = &p;
    if (found == nullptr) Unexpected(operation, "pièce jointe " + Shown(href) + " absente");
    answer.HasAttachment = true;
    answer.AttachmentBytes = std::string(found->Bytes);
  } else if (!href.empty()) {
    Unexpected(operation, "référence " + Shown(href) + " non prise en charge");
  }
  return answer;
}

bool SoapBoolean(const std::string& text) {
  const std::string_view t = TrimSpaces(text);
  // Exact spellings only, after trimming: "True" or "yes" is refused.
  if (t == "true" || t == "1") return true;
  if (t == "false" || t == "0") return false;
  throw ESOAPResponseError("Réponse inattendue du service : booléen \"" + Shown(text) + "\"");
}

double SoapDouble(const std::string& text) {
  const std::string_view t = TrimSpaces(text);
  double v = 0;
  // The whole trimmed text must be consumed, so "1.5x" is refused, and isfinite refuses the "inf"
  // and "nan" that from_chars accepts.
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v))
    throw ESOAPResponseError("Réponse inattendue du service : nombre \"" + Shown(text) + "\"");
  return v;
}

double SoapDateTime(const std::string& text) {
  // Parsed as SoapDouble does, then refused when TDateTime of it is outside InDateTimeRange.
  const double v = SoapDouble(text);
  if (!InDateTimeRange(TDateTime(v)))
    throw ESOAPResponseError("Réponse inattendue du service : date hors limites \"" + Shown(text) +
                             "\"");
  return v;
}

}  // namespace korvane
