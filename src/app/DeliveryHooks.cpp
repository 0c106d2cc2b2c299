/*
 * Builds the closures that the form's delivery hooks call. ConfigServiceOf captures the service
 * settings, timeouts and one shared circuit, and makes a fresh service object at each call;
 * InstallDeliveryHooks always installs the e-mail hook and installs the two service hooks only
 * with a non-empty source. InstallBBDelivery parses the BBServer setting once and appends a
 * publication callback that shares one tick state. A failed forwarding adds to
 * Figures.ForwardingFailures.
 */
#include "app/DeliveryHooks.h"

#include <utility>

#include "delivery/ConfigService.h"
#include "delivery/ResultForwarding.h"
#include "logging/uApplicationLogger.h"

namespace korvane {

TConfigServiceSource ConfigServiceOf(const THTTPWebNode& node, const std::string& host,
                                     const TRunState& run, TSoapTimeouts waits) {
  // An empty source is what InstallDeliveryHooks takes to mean no service.
  if (host.empty()) return {};
  const TConfigServiceSettings settings{host, node.Agent, node.Proxy};
  // Shared by every service made from this source; run is captured by reference and read at each
  // call, so its RunTime at that moment chooses the tick.
  auto circuit = std::make_shared<TServiceCircuit>();
  return [settings, waits, circuit, &run]() -> std::unique_ptr<IKorvane_ConfigChecker> {
    circuit->Enter(run.RunTime);
    return std::make_unique<TKorvaneConfigService>(settings, waits, circuit);
  };
}

void InstallDeliveryHooks(TFormKorvane& form, const TDeliverySettings& settings,
                          TConfigServiceSource service, TMailSender send) {
  form.SendResultViaEmail = [settings, send = std::move(send)](
                                TFormKorvane& f, const std::string& path, bool keepFile) {
    // Built at each call from the form's current SMTP settings and host, while the sender and
    // recipients come from the settings copied at install.
    const TResultMail mail{{f.SMTPSendResult.Host, f.SMTPSendResult.Port},
                           f.EditBB_Host.Text,
                           settings.ResultMailFrom,
                           settings.ResultMailTo};
    if (!SendResultViaEmail(path, mail, keepFile, send)) ++f.Figures.ForwardingFailures;
  };
  // With no service, both service hooks are cleared, so a source installed earlier does not stay
  // on.
  if (!service) {
    form.VerificationFichierConfig = nullptr;
    form.SendResultViaWebService = nullptr;
    return;
  }
  form.VerificationFichierConfig = [service](TFormKorvane& f, bool allowUpload) {
    VerificationFichierConfig(f, allowUpload, service);
  };
  form.SendResultViaWebService = [service](TFormKorvane& f, const std::string& path) {
    if (!SendResultViaWebService(path, f.EditBB_Host.Text, service)) ++f.Figures.ForwardingFailures;
  };
}

void InstallBBDelivery(TFormKorvane& form, const std::string& setting, const TBBTimeouts& waits,
                       int budgetMs) {
  std::string fault;
  const std::optional<TBBServer> server = ParseBBServer(setting, fault);
  // A fault is logged even when a server was still parsed; only a missing server leaves delivery
  // off.
  if (!fault.empty()) Log(BBServerRefusal(setting, fault), LogLevel::Error);
  if (!server) return;
  // One state for every publication of this hook, so the budget is shared by all the deliveries of
  // a tick.
  auto state = std::make_shared<TBBTickState>(budgetMs);
  form.OnStatusPublished.push_back([server = *server, state, waits](
                                       TFormKorvane& f, const TPublishedStatus& published) {
    const TBBStatusFile file{f.EditBB_Host.Text, published.Name,  published.Colour,
                             published.Time,     published.Lines, published.PerfData};
    if (const platform::Outcome sent = DeliverToBBServer(server, file, *state, f.RunTime, waits);
        !sent) {
      ++f.Figures.ForwardingFailures;
      Log(sent.Reason(), LogLevel::Error);
    }
  });
}

}  // namespace korvane
