/*
 * Forwards a status file by e-mail through an injected sender and by upload to the configuration
 * service. The e-mail path reads the file's bytes before sending, so with keepFile the upload can
 * still run on the same file afterwards. The upload first renames the file to a time-stamped name,
 * retries a refused send once, and leaves a ".err" copy after a second refusal. Failures end in a
 * log line and a false result, never an exception.
 */
#include "delivery/ResultForwarding.h"

#include <exception>
#include <memory>

#include "base/Exceptions.h"
#include "base/PeerText.h"
#include "logging/uApplicationLogger.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "support/Application.h"

namespace korvane {
namespace {

// Pause between a refused first upload and the second try.
constexpr int kSecondTryDelayMs = 500;

// Throws EInOutError when the file cannot be read; SendResultViaWebService catches it with its
// other exceptions and returns false.
TSOAPAttachment AttachmentOf(const std::string& path) {
  TSOAPAttachment a;
  if (!platform::ReadFile(path, a.Bytes))
    throw EInOutError("Fichier introuvable ou illisible: " + path);
  return a;
}

}  // namespace

bool SendResultViaEmail(const std::string& path, const TResultMail& mail, bool keepFile,
                        const TMailSender& send) {
  bool sent = true;
  TMailMessage message;
  message.From = mail.From;
  message.To = SplitAddresses(mail.To);
  message.Subject = "Korvane: " + mail.BBHost;
  message.Body = "Result file";
  std::string bytes;
  // A missing or unreadable file still gives an e-mail, only without attachment.
  if (platform::ReadFile(path, bytes))
    message.Attachment = TMailAttachment{ExtractFileName(path), std::move(bytes)};
  try {
    send(mail.Server, message);
  } catch (const std::exception& e) {
    // The error's text may hold the server's reply; the host may come from a
    // downloaded configuration.
    Log("ERROR SENDING EMAIL: Server: " + PeerText(mail.Server.Host) +
            " Port: " + std::to_string(mail.Server.Port) + PeerText(e.what()),
        LogLevel::Error);
    sent = false;
  }
  // Runs whether or not send threw; a failed delete is ignored.
  if (!keepFile) (void)platform::DeleteFile(path);
  return sent;
}

std::string ResultUploadName(TDateTime now, const std::string& bbHost,
                             const std::string& statusFileName) {
  // For bbHost "bb1" and file "status.txt" this gives fourteen time digits followed by
  // "_bb1_WSBB_.status.txt".
  return FormatDateTime("yyyymmddhhnnss", now) + "_" + bbHost + "_WSBB_." + statusFileName;
}

bool SendResultViaWebService(const std::string& path, const std::string& bbHost,
                             const TConfigServiceSource& ConfigService) {
  bool sent = true;
  Log("SendResultViaWebService(" + path + ")", LogLevel::Trace);
  const std::string name = ExtractFileName(path);
  // Everything before the name, so the renamed file stays in the original's directory.
  const std::string directory = path.substr(0, path.size() - name.size());
  const std::string uploadName = ResultUploadName(platform::Now(), bbHost, name);
  const std::string uploaded = directory + uploadName;
  // A file that cannot be renamed is simply not found below.
  (void)platform::RenameFile(path, uploaded);
  try {
    TSOAPAttachment attachment = AttachmentOf(uploaded);
    std::unique_ptr<IKorvane_ConfigChecker> service = ReachService(ConfigService);
    if (!service->SendResultFileToServer(uploadName, attachment)) {
      Log("Erreur (premier essai) sur SendResultViaWebService(" + uploaded + ")", LogLevel::Error);
      // The second try sends bytes read again from the renamed file.
      attachment = AttachmentOf(uploaded);
      platform::Clock().Sleep(kSecondTryDelayMs);
      if (!service->SendResultFileToServer(uploadName, attachment)) {
        Log("Erreur sur SendResultViaWebService(" + uploaded + ")", LogLevel::Error);
        sent = false;
        // The ".err" copy holds the last bytes read; the uploaded file itself is still deleted
        // below.
        platform::WriteNewFile(uploaded + ".err", attachment.Bytes);
      }
    }
  } catch (const std::exception& e) {
    Log(std::string("Erreur Exception dans SENDRESULTVIAWEB: ") + e.what(), LogLevel::Error);
    sent = false;
  }
  (void)platform::DeleteFile(uploaded);
  return sent;
}

void ForwardStatusFile(const std::string& path, const TForwardByEmail& byEmail,
                       const TForwardToService& toService) {
  // The e-mail goes first, and keepFile is true exactly when the service forwarding is set, so the
  // file is still there for it.
  if (byEmail) byEmail(path, static_cast<bool>(toService));
  if (toService) toService(path);
}

}  // namespace korvane
