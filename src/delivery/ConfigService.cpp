/*
 * Sends each configuration-service operation as one SOAP request over HTTP POST and turns the
 * answer into a result or an exception. Call does the work for every public operation: it consults
 * the shared circuit, builds the request, posts it with bounded waits, and maps transport failures
 * and HTTP statuses to SOAP exceptions. The public methods only convert ReturnText to their result
 * type. The circuit is shared between clients and reset by Enter when a new tick begins.
 */
#include "delivery/ConfigService.h"

#include <cstdint>
#include <utility>

#include "base/PeerText.h"
#include "delivery/HttpClient.h"

namespace korvane {

void TServiceCircuit::Enter(TDateTime tick) {
  // Entering the same tick again keeps a break already recorded; any other tick clears it.
  if (tick_ && *tick_ == tick) return;
  tick_ = tick;
  broken_.reset();
}

TKorvaneConfigService::TKorvaneConfigService(TConfigServiceSettings settings,
                                             TSoapTimeouts timeouts,
                                             std::shared_ptr<TServiceCircuit> circuit)
    : settings_(std::move(settings)), timeouts_(timeouts), circuit_(std::move(circuit)) {}

TSoapAnswer TKorvaneConfigService::Call(const std::string& operation, const std::string& value,
                                        const TSOAPAttachment* attachment) {
  // While the circuit is broken, the call fails with the stored message and nothing is sent.
  if (circuit_ && circuit_->Broken()) throw ESOAPHTTPException(*circuit_->Broken());
  const std::string url = ConfigServiceUrl(settings_.Host);
  const TSoapRequest request = BuildSoapRequest(operation, value, attachment);
  THttpPost post;
  post.Url = url;
  post.HeaderLines = {"Content-Type: " + request.ContentType, "SOAPAction: " + request.SoapAction};
  post.Body = request.Body;
  post.UserAgent = settings_.UserAgent;
  // Empty: the station's own proxy configuration.
  post.Proxy = settings_.Proxy;
  THttpAnswer answer;
  try {
    answer = HttpPost(post,
                      THttpBounds{timeouts_.ConnectMs, timeouts_.CallMs, timeouts_.MaxAnswerBytes});
  } catch (const EHttpTooLong&) {
    throw ESOAPResponseError("Réponse du service à " + operation + " trop volumineuse (plus de " +
                             std::to_string(timeouts_.MaxAnswerBytes) + " octets)");
  } catch (const EHttpError& e) {
    // The message may quote what the server sent.
    const std::string message = "Erreur HTTP sur " + url + " : " + PeerText(e.Message());
    // Only errors marked as out of reach break the circuit; other HTTP errors fail this call
    // alone.
    if (circuit_ && e.OutOfReach()) circuit_->Break(message);
    throw ESOAPHTTPException(message);
  }
  const int status = answer.Status;
  const std::string& contentType = answer.ContentType;
  std::string& body = answer.Body;
  if (status == 200) return ReadSoapAnswer(operation, contentType, body);
  // With status 500 the body is parsed again: a SOAP fault is rethrown as it is, while an
  // unreadable body, or one that parses without a fault, falls through to the generic status error
  // below.
  if (status == 500) {
    // A fault travels with status 500; without one it is a failure of the server.
    try {
      ReadSoapAnswer(operation, contentType, body);
    } catch (const ESOAPFault&) {
      throw;
    } catch (const ESOAPResponseError&) {
    }
  }
  throw ESOAPHTTPException("Erreur HTTP " + std::to_string(status) + " sur " + url);
}

bool TKorvaneConfigService::isConfigFileAvailable(const std::string& Filename) {
  return SoapBoolean(Call("isConfigFileAvailable", Filename, nullptr).ReturnText);
}

std::string TKorvaneConfigService::GetConfigFileServerDateTime(const std::string& ClientFilename) {
  return Call("GetConfigFileServerDateTime", ClientFilename, nullptr).ReturnText;
}

double TKorvaneConfigService::GetConfigFileServerDateTimeDouble(const std::string& ClientFilename) {
  return SoapDateTime(
      Call("GetConfigFileServerDateTimeDouble", ClientFilename, nullptr).ReturnText);
}

TSOAPAttachment TKorvaneConfigService::GetClientConfigFileFromServer(const std::string& Filename) {
  TSoapAnswer answer = Call("GetClientConfigFileFromServer", Filename, nullptr);
  // No attachment gives empty bytes flagged as absent, so a caller can tell it apart from an empty
  // file.
  if (!answer.HasAttachment) return TSOAPAttachment{{}, true};
  return TSOAPAttachment{std::move(answer.AttachmentBytes)};
}

bool TKorvaneConfigService::SendClientConfigFileToServer(const std::string& Filename,
                                                         const TSOAPAttachment& Attachment) {
  return SoapBoolean(Call("SendClientConfigFileToServer", Filename, &Attachment).ReturnText);
}

bool TKorvaneConfigService::SendResultFileToServer(const std::string& FileName,
                                                   const TSOAPAttachment& Attachment) {
  return SoapBoolean(Call("SendResultFileToServer", FileName, &Attachment).ReturnText);
}

std::unique_ptr<IKorvane_ConfigChecker> ConfigService(const TConfigServiceSettings& settings) {
  // The client made here has default timeouts and no circuit, so its calls never fail early for a
  // break made by another call.
  return std::make_unique<TKorvaneConfigService>(settings);
}

}  // namespace korvane
