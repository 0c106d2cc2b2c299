// Forwarding of a status file just written into the external directory: by
// e-mail, and to the configuration service. Each takes the file away from the
// directory when it is done; errors are logged, never raised.
#pragma once

#include <functional>
#include <string>

#include "base/DateTime.h"
#include "delivery/ConfigSync.h"
#include "delivery/SmtpMail.h"

namespace korvane {

// What an e-mail of a status file is made of besides the file.
struct TResultMail {
  TSmtpServer Server;
  std::string BBHost;  // in the subject
  std::string From;    // ResultMailFrom
  std::string To;      // ResultMailTo: one or more addresses, separated by "," or ";"
};

// Sends the file at `path` as the only attachment of an e-mail (none when the
// file is gone), then deletes it, whether the e-mail left or not. With
// `keepFile` the file stays for the service's forwarding, which takes it away
// itself: the e-mail carries the bytes read before sending. False when the
// e-mail could not be sent (logged).
bool SendResultViaEmail(const std::string& path, const TResultMail& mail, bool keepFile,
                        const TMailSender& send = SendMailSmtp);

// The name a status file is uploaded under: the local time of the upload as
// yyyymmddhhnnss, "_", the BB host, "_WSBB_." and the status file's name.
std::string ResultUploadName(TDateTime now, const std::string& bbHost,
                             const std::string& statusFileName);

// Renames the file at `path` to its upload name in the same directory, sends it
// to the service (a false answer is tried once more after 500 ms; a second one
// leaves a ".err" copy) and deletes it. False when the service did not take
// it (logged).
bool SendResultViaWebService(const std::string& path, const std::string& bbHost,
                             const TConfigServiceSource& ConfigService);

// The forwardings of one status file, each empty when it is off.
using TForwardByEmail = std::function<void(const std::string& path, bool keepFile)>;
using TForwardToService = std::function<void(const std::string& path)>;

// Hands a status file just published on: by e-mail first, then to the
// service. When both are on, the e-mail leaves the file in place for the
// service, whose forwarding takes it away; alone, each takes it away itself.
void ForwardStatusFile(const std::string& path, const TForwardByEmail& byEmail,
                       const TForwardToService& toService);

}  // namespace korvane
