// Answers of the configuration service as a scripted server plays them, for
// the tests of the service's client.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fakes/ScriptedServer.h"

namespace korvane::testkit {

using Lines = std::vector<std::string>;

inline const std::string kPath = "/bb_ConfigClient/Korvane_WebService.exe/soap/echoservice";
inline const std::string kNs = "urn:uKorvane_ConfigCheckerIntf-IKorvane_ConfigChecker";

inline std::string Answer(const std::string& status, const std::string& contentType,
                          const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: " + contentType +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
         body;
}

inline std::string ResponseEnvelope(const std::string& op, const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<SOAP-ENV:Body><ns:" +
         op + "Response xmlns:ns=\"" + kNs + "\">" + inner + "</ns:" + op +
         "Response></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

inline std::string BooleanAnswer(const std::string& op, const std::string& value) {
  return ResponseEnvelope(op, "<return>" + value + "</return>");
}

inline const std::string kFault =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode>"
    "<faultstring>Nom refus\xC3\xA9</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body>"
    "</SOAP-ENV:Envelope>";

// Reads the request's header into `header`, then sends `reply` and waits for
// the client to hang up, or hangs up itself.
inline ScriptedServer::Script Reply(Lines& header, std::string reply, bool hangUp = false) {
  return [&header, reply, hangUp](ScriptedServer::Peer& peer) {
    for (std::optional<std::string> line = peer.ReadLine(); line && !line->empty();
         line = peer.ReadLine())
      header.push_back(*line);
    peer.Send(reply);
    if (hangUp)
      peer.Close();
    else
      peer.WaitForClose();
  };
}

inline std::string Host(const ScriptedServer& s) {
  return "127.0.0.1:" + std::to_string(s.Port());
}

}  // namespace korvane::testkit
