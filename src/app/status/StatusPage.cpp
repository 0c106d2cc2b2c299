/*
 * Starts the status page and keeps its snapshot current. StartStatusPage reads the setting through
 * ReadListenAddress, builds a TStatusPage, starts its server and publishes a first snapshot. It
 * then hooks the page to the form's status-published and tick-ended callbacks. Each callback
 * builds a fresh snapshot from the recorded groups and the log tail, which has been collecting
 * since the page was built.
 */
#include "app/status/StatusPage.h"

#include "base/HostPort.h"
#include "base/PeerText.h"
#include "logging/uApplicationLogger.h"
#include "platform/SocketCommon.h"
#include "platform/SocketServer.h"

namespace korvane {
namespace {

constexpr const char* kExpected = "attendu 127.0.0.1:PORT ou [::1]:PORT";

}  // namespace

std::optional<TListenAddress> ReadListenAddress(const std::string& setting, std::string& why) {
  THostPort split;
  // The host must be a numeric address, so "localhost:8484" is refused as badly written rather
  // than as not loopback.
  const bool written = SplitHostPort(setting, split) == THostPortFault::None && split.Port;
  const std::string& host = split.Host;
  TListenAddress listen;
  const std::optional<platform::IpAddress> address =
      written ? platform::NumericAddress(host) : std::nullopt;
  if (!address) {
    why = "adresse d'écoute " + PeerText(setting) + " incorrecte (" + kExpected + ")";
    return std::nullopt;
  }
  listen.Port = *split.Port;
  if (!platform::IsLoopback(*address)) {
    why = "l'adresse " + PeerText(host) +
          " n'est pas une adresse de bouclage (127.0.0.0/8 ou ::1) : la page ne sert que le poste "
          "lui-même";
    return std::nullopt;
  }
  listen.Address = *address;
  return listen;
}

TStatusPage::TStatusPage(TStatusServerLimits limits) : server_(limits) {
  // The tail is registered at construction, so it collects log lines from then on.
  AppLogger().SetTail(&tail_);
}

TStatusPage::~TStatusPage() {
  // The server stops first, so its thread has ended before the members go; the tail is then
  // unhooked, so the logger keeps no pointer into this object.
  server_.Stop();
  AppLogger().SetTail(nullptr);
}

platform::Outcome TStatusPage::Listen(const TListenAddress& listen) {
  return server_.Start(listen.Address, listen.Port);
}

void TStatusPage::Publish(const TFormKorvane& form) {
  server_.Publish(TakeSnapshot(form, groups_, tail_.Lines(), tail_.ErrorLines()));
}

void TStatusPage::Published(const TFormKorvane& form, const TPublishedStatus& status) {
  groups_.Record(status);
  Publish(form);
}

std::shared_ptr<TStatusPage> StartStatusPage(TFormKorvane& form, const std::string& setting,
                                             TStatusServerLimits limits) {
  // The form drops its hold on any earlier page before anything else, so an empty or refused
  // setting leaves it with none.
  form.StatusPage.reset();
  if (setting.empty()) return nullptr;
  std::string why;
  const std::optional<TListenAddress> listen = ReadListenAddress(setting, why);
  if (!listen) {
    Log("Page d'état désactivée : " + why, LogLevel::Error);
    return nullptr;
  }
  // On a listening failure below, this is the only owner, so the page is released when the
  // function returns.
  auto page = std::make_shared<TStatusPage>(limits);
  const std::string shown =
      platform::socket_common::Endpoint(listen->Address.ToString(), listen->Port);
  if (const platform::Outcome started = page->Listen(*listen); !started) {
    Log("Page d'état désactivée : écoute sur " + shown + " impossible : " + started.Reason(),
        LogLevel::Error);
    return nullptr;
  }
  Log("Page d'état sur http://" + shown + "/", LogLevel::Lifecycle);
  // A first snapshot before any tick, so the first request already sees the form's state.
  page->Publish(form);
  // The hooks hold only a weak pointer: they don't keep the page alive, and once it is gone they
  // do nothing.
  std::weak_ptr<TStatusPage> weak = page;
  form.OnStatusPublished.push_back([weak](TFormKorvane& f, const TPublishedStatus& status) {
    if (const std::shared_ptr<TStatusPage> p = weak.lock()) p->Published(f, status);
  });
  form.OnTickEnded.push_back([weak](TFormKorvane& f) {
    if (const std::shared_ptr<TStatusPage> p = weak.lock()) p->Publish(f);
  });
  form.StatusPage = page;
  return page;
}

}  // namespace korvane
