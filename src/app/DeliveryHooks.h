// Puts configuration synchronisation and result forwarding (delivery/) into
// the model's hooks, so that the timer cycle and the report run use them.
#pragma once

#include <string>

#include "app/Korvane01.h"
#include "delivery/BBDelivery.h"
#include "delivery/ConfigSync.h"
#include "delivery/DeliverySettings.h"
#include "delivery/SmtpMail.h"

namespace korvane {

// The configuration service at `host`, reached with the agent text and proxy
// of the form's SOAP client; nothing (an empty source) when `host` is empty.
// The calls share one circuit per tick of `run` (the tick is its RunTime): a
// call that could not reach the service in time ends the service's calls of
// that tick at once with the same error. `run` outlives the source.
TConfigServiceSource ConfigServiceOf(const THTTPWebNode& node, const std::string& host,
                                     const TRunState& run, TSoapTimeouts waits = {});

// Installs the three hooks. E-mail forwarding is always installed (the
// configuration's ResultFileViaEmail turns it on); synchronisation and the
// service's forwarding only with a service. When both forwardings are on, the
// e-mail carries the status file and leaves it to the service's forwarding,
// which takes it away; the e-mail alone deletes it.
void InstallDeliveryHooks(TFormKorvane& form, const TDeliverySettings& settings,
                          TConfigServiceSource service, TMailSender send = SendMailSmtp);

// Adds to the form's OnStatusPublished the delivery of each status file to
// the Big Brother server of the setting BBServer, when it names one. A
// malformed setting is logged as an error and leaves the delivery off. A
// delivery that fails counts in the figures and logs one error line; the
// status file stays as it is.
// `waits` and `budgetMs` bound each message and a tick's deliveries
// (TBBTickState).
void InstallBBDelivery(TFormKorvane& form, const std::string& setting,
                       const TBBTimeouts& waits = {},
                       int budgetMs = TBBTickState::kDefaultBudgetMs);

}  // namespace korvane
