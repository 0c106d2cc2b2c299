#include "delivery/ConfigService.h"

#include <cstdint>
#include <utility>

#include "base/PeerText.h"

namespace korvane {

namespace {

struct TAnswerSink {
  const TCurlEasy* Easy = nullptr;
  std::string Bytes;
  size_t Max = 0;
  bool TooLong = false;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<TAnswerSink*>(user);
  const size_t n = size * count;
  if (sink->Bytes.size() + n > sink->Max) {
    sink->TooLong = true;
    return 0;  // ends the transfer
  }
  if (sink->Bytes.empty()) {
    // The announced length, already checked against the bound, is taken at
    // once: the answer then costs its size in memory, not up to twice that.
    curl_off_t length = -1;
    if (sink->Easy->Api().easy_getinfo(sink->Easy->Handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                                       &length) == CURLE_OK &&
        length > 0 && static_cast<uint64_t>(length) <= sink->Max)
      sink->Bytes.reserve(static_cast<size_t>(length));
  }
  sink->Bytes.append(data, n);
  return n;
}

// The service could not be reached in time: nothing was answered, and another
// call now would wait as long. A refusal by the service, a broken answer or an
// error status is an answer, and does not count.
bool OutOfReach(CURLcode rc) {
  return rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_COULDNT_CONNECT ||
         rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY;
}

std::string ContentTypeOf(const TCurlEasy& easy) {
  char* type = nullptr;
  if (easy.Api().easy_getinfo(easy.Handle(), CURLINFO_CONTENT_TYPE, &type) != CURLE_OK ||
      type == nullptr)
    return {};
  return type;
}

}  // namespace

void TServiceCircuit::Enter(TDateTime tick) {
  if (tick_ && *tick_ == tick) return;
  tick_ = tick;
  broken_.reset();
}

TKorvaneConfigService::TKorvaneConfigService(TConfigServiceSettings settings,
                                             TSoapTimeouts timeouts, TCurlLibrary& library,
                                             std::shared_ptr<TServiceCircuit> circuit)
    : settings_(std::move(settings)),
      timeouts_(timeouts),
      library_(library),
      circuit_(std::move(circuit)) {}

TSoapAnswer TKorvaneConfigService::Call(const std::string& operation, const std::string& value,
                                        const TSOAPAttachment* attachment) {
  if (circuit_ && circuit_->Broken()) throw ESOAPHTTPException(*circuit_->Broken());
  const std::string url = ConfigServiceUrl(settings_.Host);
  const TSoapRequest request = BuildSoapRequest(operation, value, attachment);
  TAnswerSink sink;
  sink.Max = timeouts_.MaxAnswerBytes;
  const auto tooLong = [&] {
    return ESOAPResponseError("Réponse du service à " + operation + " trop volumineuse (plus de " +
                              std::to_string(sink.Max) + " octets)");
  };
  std::string contentType;
  long status = 0;
  try {
    TCurlEasy easy(library_);
    sink.Easy = &easy;
    TCurlSlist headers(easy.Api());
    headers.Append("Content-Type: " + request.ContentType);
    headers.Append("SOAPAction: " + request.SoapAction);
    headers.Append("Expect:");  // the whole request at once, no interim answer awaited
    easy.SetOpt(CURLOPT_URL, url.c_str());
    easy.SetOpt(CURLOPT_POST, 1L);
    easy.SetOpt(CURLOPT_POSTFIELDS, request.Body.data());
    easy.SetOpt(CURLOPT_POSTFIELDSIZE, static_cast<long>(request.Body.size()));
    easy.SetOpt(CURLOPT_HTTPHEADER, headers.Get());
    if (!settings_.UserAgent.empty()) easy.SetOpt(CURLOPT_USERAGENT, settings_.UserAgent.c_str());
    // Without a proxy setting the library follows the proxy variables of the
    // environment (http_proxy, no_proxy), the system's configuration here.
    if (!settings_.Proxy.empty()) easy.SetOpt(CURLOPT_PROXY, settings_.Proxy.c_str());
    easy.SetOpt(CURLOPT_CONNECTTIMEOUT_MS, timeouts_.ConnectMs);
    easy.SetOpt(CURLOPT_TIMEOUT_MS, timeouts_.CallMs);
    easy.SetOpt(CURLOPT_NOSIGNAL, 1L);  // one thread: no alarm signal for name look-ups
    easy.SetOpt(CURLOPT_WRITEFUNCTION, &Collect);
    easy.SetOpt(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    // An announced length over the bound ends the call before the body.
    easy.SetOpt(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.Max));
    const CURLcode rc = easy.Perform();
    if (sink.TooLong || rc == CURLE_FILESIZE_EXCEEDED) throw tooLong();
    // The library's text may quote what the server sent.
    if (rc != CURLE_OK) {
      const std::string message = "Erreur HTTP sur " + url + " : " + PeerText(easy.ErrorText(rc));
      if (circuit_ && OutOfReach(rc)) circuit_->Break(message);
      throw ESOAPHTTPException(message);
    }
    status = easy.ResponseCode();
    contentType = ContentTypeOf(easy);
  } catch (const ECurlLibraryError& e) {
    throw ESOAPHTTPException(e.Message());
  }
  if (status == 200) return ReadSoapAnswer(operation, contentType, sink.Bytes);
  if (status == 500) {
    // A fault travels with status 500; without one it is a failure of the server.
    try {
      ReadSoapAnswer(operation, contentType, sink.Bytes);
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
  return std::make_unique<TKorvaneConfigService>(settings);
}

}  // namespace korvane
