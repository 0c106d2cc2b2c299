/*
 * Holds what every system's socket code shares: the endpoint text for messages, the checks on a
 * host name, removal of repeated addresses, a name look-up run on a detached thread and waited for
 * within a bound, the cutting of received bytes into lines, and the error objects with their
 * texts. LineBuffer keeps `scanned_` so that a TakeLine after each Append searches only the bytes
 * that came since.
 */
#include "platform/SocketCommon.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/NulText.h"
#include "base/Win1252.h"
#include "platform/Deadline.h"

namespace korvane::platform::socket_common {

std::string Endpoint(const std::string& host, uint16_t port) {
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

void CheckHostName(const std::string& host) {
  if (HasNul(host)) throw EHostNotFound(NulRefused("le nom d'hôte " + ShowNul(host)));
  if (host.empty()) throw EHostNotFound("Nom d'hôte vide");
}

void AddOnce(std::vector<IpAddress>& list, const IpAddress& address) {
  if (std::find(list.begin(), list.end(), address) == list.end()) list.push_back(address);
}

namespace {

// The caller and the look-up's thread share this state, so a caller that
// stops waiting leaves the thread nothing dangling.
struct Lookup {
  std::mutex m;
  std::condition_variable done_cv;
  bool done = false;
  LookupAnswer answer;
};

}  // namespace

std::vector<IpAddress> LookUpWithin(const std::string& host, int timeoutMs,
                                    std::function<LookupAnswer()> lookup) {
  // Caller and thread each own a reference, so the state lives until the later of them lets go,
  // even when the detached thread outlives this call.
  auto shared = std::make_shared<Lookup>();
  try {
    std::thread([shared, lookup = std::move(lookup)] {
      // The look-up runs without the lock, so the caller's timed wait is never held up by it.
      LookupAnswer answer = lookup();
      std::lock_guard<std::mutex> lock(shared->m);
      shared->answer = std::move(answer);
      shared->done = true;
      shared->done_cv.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    throw EHostNotFound("Résolution du nom " + host + " impossible : " + Utf8ToWin1252(e.what()));
  }

  std::unique_lock<std::mutex> lock(shared->m);
  // The predicate covers a notify sent before the wait began and spurious wake-ups; false means
  // `done` was still unset at the deadline.
  const bool done =
      shared->done_cv.wait_until(lock, DeadlineIn(timeoutMs), [&] { return shared->done; });
  if (!done)
    throw EHostNotFound("Pas de réponse à la résolution du nom " + host + " en " +
                        std::to_string(timeoutMs) + " ms");
  // With `done` set the thread has stopped touching the answer, so moving the addresses out is
  // done under the lock.
  LookupAnswer& answer = shared->answer;
  if (!answer.Found)
    throw EHostNotFound("Nom d'hôte introuvable : " + host + " (" + answer.Failure + ")");
  // A look-up may succeed yet give no address this layer keeps.
  if (answer.Addresses.empty())
    throw EHostNotFound("Nom d'hôte introuvable : " + host + " (" + kNoAddress + ")");
  return std::move(answer.Addresses);
}

LineBuffer::Take LineBuffer::TakeLine(size_t maxLength, std::string& line) {
  // Bytes before `scanned_` were already searched and hold no LF.
  const size_t lf = buffer_.find('\n', scanned_);
  // Without an LF yet, a CR at the end may still belong to the line's end.
  size_t length = !buffer_.empty() && buffer_.back() == '\r' ? buffer_.size() - 1 : buffer_.size();
  // "ab\r\ncd": lf is 3, length 2, the line is "ab" and "cd" stays.
  if (lf != std::string::npos) length = lf > 0 && buffer_[lf - 1] == '\r' ? lf - 1 : lf;
  // Checked before the LF comes, so a line that never ends fails early: "abcdef" with maxLength 4
  // is TooLong.
  if (length > maxLength) return Take::TooLong;
  if (lf == std::string::npos) {
    scanned_ = buffer_.size();
    return Take::NeedMore;
  }
  line = buffer_.substr(0, length);
  buffer_.erase(0, lf + 1);
  // The bytes left were never searched from this new start.
  scanned_ = 0;
  return Take::Line;
}

std::string LineBuffer::TakeBytes(size_t maxBytes) {
  const size_t n = std::min(maxBytes, buffer_.size());
  std::string bytes = buffer_.substr(0, n);
  buffer_.erase(0, n);
  // Offsets shift after the erase, so the next search begins again at 0.
  scanned_ = 0;
  return bytes;
}

EConnectTimeout ConnectTimedOut(const std::string& endpoint, int timeoutMs) {
  return EConnectTimeout("Pas de connexion à " + endpoint + " en " + std::to_string(timeoutMs) +
                         " ms");
}

ESocketError ConnectFailed(const std::string& endpoint, const std::string& reason) {
  return ESocketError("Connexion à " + endpoint + " impossible : " + reason);
}

ESocketError SendBlocked(const std::string& endpoint, int timeoutMs) {
  return ESocketError("Envoi vers " + endpoint + " bloqué plus de " + std::to_string(timeoutMs) +
                      " ms");
}

ESocketError SendFailed(const std::string& endpoint, const std::string& reason) {
  return ESocketError("Envoi vers " + endpoint + " impossible : " + reason);
}

ESocketError LineTooLong(const std::string& endpoint, size_t maxLength) {
  return ESocketError("Réponse de " + endpoint + " trop longue (plus de " +
                      std::to_string(maxLength) + " octets)");
}

EReadTimeout ReadTimedOut(const std::string& endpoint, int timeoutMs) {
  return EReadTimeout("Pas de réponse de " + endpoint + " en " + std::to_string(timeoutMs) + " ms");
}

EConnectionClosed ClosedByPeer(const std::string& endpoint) {
  return EConnectionClosed("Connexion fermée par " + endpoint);
}

ESocketError ReadFailed(const std::string& endpoint, const std::string& reason) {
  return ESocketError("Lecture depuis " + endpoint + " impossible : " + reason);
}

ESocketError NotConnected() {
  return ESocketError("Pas de connexion ouverte");
}

}  // namespace korvane::platform::socket_common
