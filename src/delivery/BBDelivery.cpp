/*
 * Sends status files to a Big Brother server. ParseBBServer turns the BBServer setting into a host
 * and an optional port, and reports a fault text when it refuses the setting. DeliverToBBServer
 * checks a file's names and message sizes, then sends its status and data messages, each on its
 * own connection, through SendBBMessage. A TBBTickState shared by the deliveries of one tick holds
 * a time budget and the first failure, so once the budget runs out or a send fails, the later
 * files of that tick fail at once instead of waiting again.
 */
#include "delivery/BBDelivery.h"

#include <algorithm>

#include "base/HostPort.h"
#include "base/PeerText.h"
#include "delivery/BBMessages.h"
#include "platform/Deadline.h"
#include "platform/Socket.h"
#include "platform/SocketCommon.h"

namespace korvane {

namespace {

// What the server may send back before it closes: it sends nothing to these
// messages, so a little is tolerated and the rest is a fault.
constexpr size_t kMaxAnswerBytes = 4096;

}  // namespace

std::optional<TBBServer> ParseBBServer(std::string_view text, std::string& fault) {
  fault.clear();
  // Empty text returns nullopt with no fault: no server is set, which is not an error.
  if (text.empty()) return std::nullopt;
  for (const char c : text)
    if (c == ' ' || IsControlCharacter(c)) {
      fault = "blanc ou caractère de contrôle";
      return std::nullopt;
    }
  THostPort split;
  switch (SplitHostPort(text, split)) {
    case THostPortFault::None:
      break;
    case THostPortFault::MissingBracket:
      fault = "\"]\" manquant";
      return std::nullopt;
    case THostPortFault::TextAfterBracket:
      fault = "texte après \"]\"";
      return std::nullopt;
    case THostPortFault::UnbracketedIPv6:
      fault = "une adresse IPv6 s'écrit entre crochets";
      return std::nullopt;
    case THostPortFault::EmptyHost:
      fault = "nom d'hôte vide";
      return std::nullopt;
    case THostPortFault::BadPort:
      fault = "port invalide (de 1 à 65535)";
      return std::nullopt;
  }
  TBBServer server;
  server.Host = std::move(split.Host);
  // Without a port in the text, TBBServer's default port stays.
  if (split.Port) server.Port = *split.Port;
  return server;
}

std::string BBServerRefusal(std::string_view text, const std::string& fault) {
  // Shown escaped: a line break in the value cannot start a log line.
  return "Réglage [Delivery] BBServer refusé (" + fault + "): \"" + PeerText(text) +
         "\" - envoi au serveur Big Brother désactivé";
}

std::string BBServerText(const TBBServer& server) {
  return platform::socket_common::Endpoint(server.Host, server.Port);
}

platform::Outcome SendBBMessage(const TBBServer& server, std::string_view message,
                                const TBBTimeouts& waits) {
  try {
    platform::TcpConnection c;
    c.Connect(server.Host, platform::ResolveHost(server.Host, waits.ResolveMs), server.Port,
              waits.ConnectMs);
    c.Send(message, waits.SendMs);
    // Shutting down the sending side tells the server that the message is complete.
    c.ShutdownSend();
    // The server closes once it has read the whole message: only then is it
    // delivered. The bound covers the whole wait, however the server spreads
    // out what it sends.
    const auto deadline = platform::DeadlineIn(waits.CloseMs);
    size_t answered = 0;
    for (;;) {
      // Each read gets only what is left of the shared deadline; for example, with CloseMs 2000
      // and 1500 ms already spent, the next read waits at most 500 ms.
      int left = platform::MillisecondsLeft(deadline);
      std::string bytes;
      try {
        if (left > 0) bytes = c.Receive(left, kMaxAnswerBytes);
      } catch (const platform::EReadTimeout&) {
        // A read timeout is treated as the deadline reached.
        left = 0;
      }
      if (left == 0)
        return platform::Outcome::Failure("le serveur n'a pas fermé la connexion en " +
                                          std::to_string(waits.CloseMs) + " ms");
      // An empty read is the server closing the connection, which means the message was delivered.
      if (bytes.empty()) return {};
      answered += bytes.size();
      if (answered > kMaxAnswerBytes)
        return platform::Outcome::Failure("le serveur envoie des données au lieu de fermer");
    }
  } catch (const platform::ESocketError& e) {
    return platform::Outcome::Failure(PeerText(e.what()));
  }
}

void TBBTickState::Enter(TDateTime tick) {
  // Repeated calls within one tick keep its budget and its failure; a new tick resets both.
  if (tick_ && *tick_ == tick) return;
  tick_ = tick;
  broken_.reset();
  deadline_ = platform::DeadlineIn(budgetMs_);
}

platform::Outcome DeliverToBBServer(const TBBServer& server, const TBBStatusFile& file,
                                    TBBTickState& state, TDateTime tick, const TBBTimeouts& waits) {
  const std::string where = "Envoi du fichier " + PeerText(file.Test) + " au serveur Big Brother " +
                            PeerText(BBServerText(server)) + " impossible: ";
  if (std::string fault = BBNameFault(file.Host, false); !fault.empty())
    return platform::Outcome::Failure(where + "nom d'hôte \"" + PeerText(file.Host) +
                                      "\" refusé (" + fault + ")");
  if (std::string fault = BBNameFault(file.Test, true); !fault.empty())
    return platform::Outcome::Failure(where + "nom de test \"" + PeerText(file.Test) +
                                      "\" refusé (" + fault + ")");
  const std::string status =
      BBStatusMessage(file.Host, file.Test, file.Colour, file.Time, file.Lines);
  const std::string data = BBDataMessage(file.Host, file.Test, file.Colour, file.PerfData);
  // Sizes are checked before entering the tick, so an oversized file fails without touching the
  // shared budget or breaking the tick.
  for (const std::string* message : {&status, &data}) {
    if (message->size() > kBBMaxMessageBytes)
      return platform::Outcome::Failure(where + "message de " + std::to_string(message->size()) +
                                        " octets, plus que les " +
                                        std::to_string(kBBMaxMessageBytes) + " admis");
  }
  state.Enter(tick);
  for (const std::string* message : {&status, &data}) {
    // An empty message is skipped and uses none of the budget.
    if (message->empty()) continue;
    const int left = state.MillisecondsLeft();
    if (left == 0 && !state.Broken())
      state.Break("temps accordé aux envois de ce cycle (" + std::to_string(state.BudgetMs()) +
                  " ms) écoulé");
    if (state.Broken()) return platform::Outcome::Failure(where + *state.Broken());
    TBBTimeouts within = waits;
    // Each wait is capped by the budget left, so no single step can run past the tick's allowance;
    // for example, 800 ms left caps a ConnectMs of 5000 to 800.
    for (int* bound : {&within.ResolveMs, &within.ConnectMs, &within.SendMs, &within.CloseMs})
      *bound = std::min(*bound, left);
    if (platform::Outcome sent = SendBBMessage(server, *message, within); !sent) {
      // The failure is recorded on the tick, so files still to be sent in this tick fail with the
      // same reason without connecting.
      state.Break(sent.Reason());
      return platform::Outcome::Failure(where + sent.Reason());
    }
  }
  return {};
}

}  // namespace korvane
