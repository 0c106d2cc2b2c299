// Synchronisation and forwarding as the program installs them: what start-up
// reads from the settings file, and what a report run hands to each
// forwarding when one or both switches are set.
#include "app/DeliveryHooks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "StartupFixture.h"
#include "base/Exceptions.h"
#include "base/PeerText.h"
#include "fakes/FakeConfigService.h"
#include "fakes/ScriptedServer.h"
#include "fakes/SystemKit.h"

namespace korvane::testkit {
namespace {

class DeliveryHooks : public AppFixture {
 protected:
  TMailSender Recorder() {
    return [this](const TSmtpServer& s, const TMailMessage& m) {
      servers.push_back(s);
      mails.push_back(m);
    };
  }
  std::vector<std::string> ExternalFiles() const {
    std::vector<std::string> names;
    EXPECT_TRUE(platform::ScanDirectory(
        bb(), [](std::string_view) { return true; },
        [&](const platform::DirEntry& e) { names.emplace_back(e.Name); }, false));
    return names;
  }

  TDeliverySettings settings{"", "korvane@poste1.test", "bb@example.test", ""};
  FakeConfigService service;
  std::vector<TSmtpServer> servers;
  std::vector<TMailMessage> mails;
};

constexpr const char* kEmail = "<ResultFileViaEmail SMTPSERVER=\"relay\" SMTPPORT=\"2525\"/>";
constexpr const char* kService = "<ResultFileViaWebService/>";
constexpr const char* kOutputs = "<OutputFile name=\"disque\"/><OutputFile name=\"memoire\"/>";

TEST_F(DeliveryHooks, EachSwitchCombinationForwardsEveryStatusFileAndLeavesNone) {
  struct Case {
    const char* name;
    bool service, email, web;
    size_t mails, uploads;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"both switches", true, true, true, 2, 2, {}},
      {"e-mail alone", true, true, false, 2, 0, {}},
      {"service alone", true, false, true, 0, 2, {}},
      // Without a service the file meant for it stays for the Big Brother client.
      {"no service, service switch", false, false, true, 0, 0, {"disque", "memoire"}},
      {"no service, both switches", false, true, true, 2, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form = std::make_unique<TFormKorvane>();
    form->EditBB_Host.Text = "POSTE1";
    form->EditBB_ExternalPath.Text = bb();
    mails.clear();
    servers.clear();
    service.Results.clear();
    for (const std::string& f : ExternalFiles()) RemoveFile(bb() + Sep() + f);
    InstallDeliveryHooks(*form, settings, c.service ? service.Source() : TConfigServiceSource(),
                         Recorder());
    UseConfig(std::string("<r>") + (c.email ? kEmail : "") + (c.web ? kService : "") + kOutputs +
              "</r>");
    // A new 25-minute slot: every output is published.
    RunAt(At(2024, 3, 5, 10, 25, 0), At(2024, 3, 5, 10, 24, 0));

    EXPECT_EQ(log->AtLevel(5), std::vector<std::string>{});
    EXPECT_EQ(ExternalFiles().size(), c.left.size());
    ASSERT_EQ(mails.size(), c.mails);
    ASSERT_EQ(service.Results.size(), c.uploads);
    const char* names[] = {"disque", "memoire"};
    for (size_t i = 0; i < c.mails; ++i) {
      EXPECT_EQ(servers[i].Host, "relay");
      EXPECT_EQ(servers[i].Port, 2525);
      EXPECT_EQ(mails[i].From, "korvane@poste1.test");
      EXPECT_EQ(mails[i].To, std::vector<std::string>{"bb@example.test"});
      EXPECT_EQ(mails[i].Subject, "Korvane: POSTE1");
      ASSERT_TRUE(mails[i].Attachment);
      EXPECT_EQ(mails[i].Attachment->FileName, names[i]);
      EXPECT_EQ(mails[i].Attachment->Bytes.rfind("POSTE1:green 2024-03-05 10:25:00\r\n", 0), 0u);
    }
    for (size_t i = 0; i < c.uploads; ++i) {
      const auto upload =
          service.Results.find(std::string("20240305102500_POSTE1_WSBB_.") + names[i]);
      ASSERT_NE(upload, service.Results.end());
      if (c.mails > 0) {
        // Both forwardings carried the same status file.
        EXPECT_EQ(upload->second.Bytes, mails[i].Attachment->Bytes);
      }
    }
  }
}

// Each status file that a forwarding could not pass on counts once for that
// forwarding; a second try of the service that succeeds is no failure.
TEST_F(DeliveryHooks, EachFailedForwardingCountsOnce) {
  struct Case {
    const char* name;
    bool mailFails;
    std::vector<bool> serviceAnswers;
    uint64_t failures;
  };
  const Case cases[] = {
      {"both pass", false, {}, 0},
      {"the e-mail fails", true, {}, 2},
      {"the service refuses twice", false, {false, false, false, false}, 2},
      {"the service takes the second try", false, {false, true, false, true}, 0},
      {"both fail", true, {false, false, false, false}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form = std::make_unique<TFormKorvane>();
    form->EditBB_Host.Text = "POSTE1";
    form->EditBB_ExternalPath.Text = bb();
    service.SendResultAnswers = c.serviceAnswers;
    const bool mailFails = c.mailFails;
    InstallDeliveryHooks(*form, settings, service.Source(),
                         [mailFails](const TSmtpServer&, const TMailMessage&) {
                           if (mailFails) throw EInOutError("relais injoignable");
                         });
    UseConfig(std::string("<r>") + kEmail + kService + kOutputs + "</r>");
    RunAt(At(2024, 3, 5, 10, 25, 0), At(2024, 3, 5, 10, 24, 0));
    EXPECT_EQ(form->Figures.StatusFilesWritten, 2u);
    EXPECT_EQ(form->Figures.ForwardingFailures, c.failures);
  }
}

TEST_F(DeliveryHooks, WithoutServiceTheSynchronisationIsLeftOut) {
  InstallDeliveryHooks(*form, settings, TConfigServiceSource(), Recorder());
  EXPECT_FALSE(form->VerificationFichierConfig);
  EXPECT_FALSE(form->SendResultViaWebService);
  EXPECT_TRUE(form->SendResultViaEmail);
  InstallDeliveryHooks(*form, settings, service.Source(), Recorder());
  EXPECT_TRUE(form->VerificationFichierConfig);
  EXPECT_TRUE(form->SendResultViaWebService);
  EXPECT_FALSE(ConfigServiceOf(form->HTTPBuilder.HTTPWebNode, "", *form));
}

TEST_F(DeliveryHooks, TheTimerCycleSynchronisesBothFilesThroughTheHook) {
  InstallDeliveryHooks(*form, settings, service.Source(), Recorder());
  WriteText(bin() + Sep() + "POSTE1.xml", "<r/>");
  service.Files["all_clients.xml"] = {"<r><OutputFile name=\"commun\"/></r>",
                                      At(2024, 3, 1, 8, 0, 0).Value};
  clock.Set(At(2024, 3, 5, 10, 10, 30));
  form->PreviousRunTime = At(2024, 3, 5, 10, 9, 30);
  form->TimerRunTimer();
  // The shared copy came down and ran; its download closed nothing for the
  // station's file, whose newer local copy went up.
  EXPECT_TRUE(Published("commun"));
  EXPECT_EQ(service.Files["POSTE1.xml"].Bytes, "<r/>");
  EXPECT_EQ(log->AtLevel(5), std::vector<std::string>{});
}

// A service that takes the connection and never answers, and a host that
// never takes it: in a tick with both files and two status files, the first
// call waits its bound and the others fail at once with its error, each with
// its own line; the next tick tries the service again.
TEST_F(DeliveryHooks, AServiceOutOfReachCostsATickOneCallsBound) {
  ScopedEnv noProxy("http_proxy", nullptr);
  TSoapTimeouts waits;
  waits.ConnectMs = 1000;
  waits.CallMs = 1000;
  for (const bool hanging : {true, false}) {
    SCOPED_TRACE(hanging ? "hanging" : "never connects");
    std::optional<ScriptedServer> silent;
    std::optional<UnansweredPort> unanswered;
    std::string host;
    if (hanging) {
      silent.emplace([](ScriptedServer::Peer& peer) { peer.WaitForClose(); });
      host = "127.0.0.1:" + std::to_string(silent->Port());
    } else {
      unanswered.emplace();
      host = "127.0.0.1:" + std::to_string(unanswered->Port());
    }
    form = std::make_unique<TFormKorvane>();
    form->EditBB_Host.Text = "POSTE1";
    form->EditBB_ExternalPath.Text = bb();
    InstallDeliveryHooks(*form, settings,
                         ConfigServiceOf(form->HTTPBuilder.HTTPWebNode, host, *form, waits),
                         Recorder());
    WriteText(bin() + Sep() + "all_clients.xml", "<r/>");
    WriteText(bin() + Sep() + "POSTE1.xml", std::string("<r>") + kService + kOutputs + "</r>");
    form->PreviousRunTime = At(2024, 3, 5, 10, 49, 0);
    // Both ticks open a new ten-minute slot and a new 25-minute one: both
    // files are compared and both status files forwarded.
    for (const TDateTime now : {At(2024, 3, 5, 10, 50, 0), At(2024, 3, 5, 11, 15, 0)}) {
      log->Lines.clear();
      log->Levels.clear();
      clock.Set(now);
      const auto start = std::chrono::steady_clock::now();
      form->TimerRunTimer();
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
      EXPECT_GE(took, 900);  // the first call waited: the tick tried again
      EXPECT_LT(took, 1900);
      const std::vector<std::string> sync = log->AtLevel(50);
      ASSERT_EQ(sync.size(), 2u);
      const std::string prefix = "VerificationFichierConfig(ESOAPHTTPException):";
      ASSERT_EQ(sync[0].rfind(prefix + "Erreur HTTP sur http://" + host + "/", 0), 0u) << sync[0];
      EXPECT_EQ(sync[1], sync[0]);
      const std::string error = sync[0].substr(prefix.size());
      EXPECT_EQ(log->AtLevel(5),
                std::vector<std::string>(2, "Erreur Exception dans SENDRESULTVIAWEB: " + error));
      EXPECT_EQ(ExternalFiles(), std::vector<std::string>{});
    }
  }
}

class DeliveryStartup : public StartupFixture {};

TEST_F(DeliveryStartup, TheSettingsFileNamesTheServiceAndAnUnreachableOneIsOneLinePerFile) {
  WriteText(bin() + Sep() + "POSTE1.xml", "<r/>");
  Settings("[Config]\nhost=POSTE1\ndir=" + bb() +
           "\n[Delivery]\nConfigServiceHost=127.0.0.1:" + std::to_string(ClosedPort()) + "\n");
  ASSERT_EQ(FormCreate(*form, shell), TStartupResult::FirstTickRan);
  ASSERT_TRUE(form->VerificationFichierConfig);
  ASSERT_TRUE(form->SendResultViaWebService);
  const std::vector<std::string> unreachable = log->AtLevel(50);
  ASSERT_EQ(unreachable.size(), 2u);
  for (const std::string& line : unreachable)
    EXPECT_EQ(line.rfind("VerificationFichierConfig(ESOAPHTTPException):", 0), 0u) << line;
}

TEST_F(DeliveryStartup, WithoutServiceHostNothingIsAskedOfAService) {
  WriteText(bin() + Sep() + "POSTE1.xml", "<r/>");
  Settings("[Config]\nhost=POSTE1\ndir=" + bb() + "\n");
  ASSERT_EQ(FormCreate(*form, shell), TStartupResult::FirstTickRan);
  EXPECT_FALSE(form->VerificationFichierConfig);
  EXPECT_FALSE(form->SendResultViaWebService);
  EXPECT_TRUE(form->SendResultViaEmail);
  EXPECT_TRUE(log->AtLevel(50).empty());
}

// A relay that takes every message: the envelope and the data are in its
// received lines.
void AcceptingRelay(ScriptedServer::Peer& peer) {
  peer.Send("220 relay ESMTP\r\n");
  for (std::optional<std::string> line = peer.ReadLine(); line; line = peer.ReadLine()) {
    if (line->rfind("DATA", 0) == 0) {
      peer.Send("354 go on\r\n");
      for (std::optional<std::string> d = peer.ReadLine(); d && *d != "."; d = peer.ReadLine()) {
      }
    } else if (line->rfind("QUIT", 0) == 0) {
      peer.Send("221 bye\r\n");
      return;
    }
    peer.Send("250 ok\r\n");
  }
}

// An address in the settings file that would alter the SMTP commands or the
// header is refused at start-up with its level-5 line: a refused recipient is
// left out, the others still get the results; with a refused sender, or no
// recipient left, no e-mail goes out and the status file stays for the Big
// Brother client.
TEST_F(DeliveryStartup, AnAddressThatWouldAlterTheCommandsIsRefusedAtStartUp) {
  const std::string good = "korvane@poste1.test";
  const std::string mailOff = " - envoi des résultats par e-mail désactivé";
  const struct {
    const char* name;
    std::string from, to;
    std::vector<std::string> errors;
    std::vector<std::string> rcpt;  // the recipients that reached the relay
  } cases[] = {
      {"parameters after the sender",
       "k@x> AUTH=<spy@evil.test",
       "ops@example.test",
       {"Adresse électronique refusée (caractère \">\") dans [Delivery] ResultMailFrom: "
        "\"k@x> AUTH=<spy@evil.test\"" +
        mailOff},
       {}},
      {"blank in the sender",
       "k@x SIZE=1",
       "ops@example.test",
       {"Adresse électronique refusée (blanc) dans [Delivery] ResultMailFrom: \"k@x SIZE=1\"" +
        mailOff},
       {}},
      {"CR in one recipient of three",
       good,
       "ops@example.test; a@x\rBcc: spy@evil.test, night@example.test",
       {"Adresse électronique refusée (caractère de contrôle \\x0D) dans [Delivery] ResultMailTo: "
        "\"a@x Bcc: spy@evil.test\" - adresse écartée"},
       {"RCPT TO:<ops@example.test>", "RCPT TO:<night@example.test>"}},
      {"no recipient left",
       good,
       "<spy@evil.test>;a@x\x1B[2J",
       {"Adresse électronique refusée (caractère \"<\") dans [Delivery] ResultMailTo: "
        "\"<spy@evil.test>\" - adresse écartée",
        "Adresse électronique refusée (caractère de contrôle \\x1B) dans [Delivery] ResultMailTo: "
        "\"a@x\\x1B[2J\" - adresse écartée",
        "Aucune adresse utilisable dans [Delivery] ResultMailTo" + mailOff},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer relay(AcceptingRelay);
    Settings("[Config]\nhost=POSTE1\ndir=" + bb() + "\n[Delivery]\nResultMailFrom=" + c.from +
             "\nResultMailTo=" + c.to + "\n");
    WriteText(bin() + Sep() + "all_clients.xml", "<r/>");
    WriteText(bin() + Sep() + "POSTE1.xml",
              "<r><ResultFileViaEmail SMTPSERVER=\"127.0.0.1\" SMTPPORT=\"" +
                  std::to_string(relay.Port()) + "\"/><OutputFile name=\"poste\"/></r>");
    form = std::make_unique<TFormKorvane>();
    log->Lines.clear();
    log->Levels.clear();

    ASSERT_EQ(FormCreate(*form, shell), TStartupResult::FirstTickRan);
    EXPECT_EQ(log->AtLevel(5), c.errors);
    EXPECT_EQ(static_cast<bool>(form->SendResultViaEmail), !c.rcpt.empty());
    EXPECT_EQ(Published("poste"), c.rcpt.empty());
    if (!c.rcpt.empty()) {
      ASSERT_TRUE(relay.Finished());
    }
    std::vector<std::string> rcpt;
    for (const std::string& line : relay.Received()) {
      EXPECT_EQ(line.find("spy"), std::string::npos) << line;
      if (line.rfind("RCPT", 0) == 0) rcpt.push_back(line);
    }
    EXPECT_EQ(rcpt, c.rcpt);
    RemoveFile(bb() + Sep() + "poste");
  }
}

// Direct delivery to a Big Brother server that takes the connection, reads
// the message and never closes: the first status file of a run waits the
// bound, the second fails at once with the same reason; each counts and logs
// its one line, and both status files stay as they were written. The next
// tick tries the server again.
TEST_F(DeliveryHooks, ABBServerThatNeverClosesCostsARunOneMessagesBound) {
  ScriptedServer hanging([](ScriptedServer::Peer& peer) {
    peer.WaitForClose();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  });
  const std::string server = "127.0.0.1:" + std::to_string(hanging.Port());
  TBBTimeouts waits;
  waits.CloseMs = 500;
  InstallBBDelivery(*form, server, waits);
  ASSERT_EQ(form->OnStatusPublished.size(), 1u);
  UseConfig(std::string("<r>") + kOutputs + "</r>");
  const auto start = std::chrono::steady_clock::now();
  RunAt(At(2024, 3, 5, 10, 25, 0), At(2024, 3, 5, 10, 24, 0));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
  EXPECT_GE(took, 450);
  EXPECT_LT(took, 1400);
  const std::string reason = " au serveur Big Brother " + server +
                             " impossible: le serveur n'a pas fermé la connexion en 500 ms";
  EXPECT_EQ(log->AtLevel(5), (std::vector<std::string>{"Envoi du fichier disque" + reason,
                                                       "Envoi du fichier memoire" + reason}));
  EXPECT_EQ(form->Figures.ForwardingFailures, 2u);
  EXPECT_EQ(form->Figures.StatusFilesWritten, 2u);
  EXPECT_EQ(Status("disque").rfind("POSTE1:green 2024-03-05 10:25:00\r\n", 0), 0u);
  EXPECT_TRUE(Published("memoire"));

  // The next run tries the server again (the listener's queue takes the
  // connection, nobody reads it): the same bound, the same lines.
  log->Lines.clear();
  log->Levels.clear();
  const auto again = std::chrono::steady_clock::now();
  RunAt(At(2024, 3, 5, 10, 50, 0), At(2024, 3, 5, 10, 49, 0));
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  again)
                .count(),
            450);
  EXPECT_EQ(log->AtLevel(5).size(), 2u);
  EXPECT_EQ(form->Figures.ForwardingFailures, 4u);
}

TEST_F(DeliveryStartup, AMalformedBBServerIsRefusedAndLeavesTheDeliveryOff) {
  WriteText(bin() + Sep() + "POSTE1.xml", "<r/>");
  WriteText(bin() + Sep() + "all_clients.xml", "<r/>");
  for (const char* value : {"bb.example.org:0", "bb\x01:1984"}) {
    SCOPED_TRACE(value);
    form = std::make_unique<TFormKorvane>();
    log->Lines.clear();
    log->Levels.clear();
    Settings("[Config]\nhost=POSTE1\ndir=" + bb() + "\n[Delivery]\nBBServer=" + value + "\n");
    ASSERT_EQ(FormCreate(*form, shell), TStartupResult::FirstTickRan);
    EXPECT_TRUE(form->OnStatusPublished.empty());
    const std::vector<std::string> errors = log->AtLevel(5);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Réglage [Delivery] BBServer refusé (", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(" - envoi au serveur Big Brother désactivé"), std::string::npos);
    EXPECT_FALSE(HasControlCharacter(errors[0])) << errors[0];
  }
  form = std::make_unique<TFormKorvane>();
  Settings("[Config]\nhost=POSTE1\ndir=" + bb() + "\n[Delivery]\nBBServer=127.0.0.1\n");
  ASSERT_EQ(FormCreate(*form, shell), TStartupResult::FirstTickRan);
  EXPECT_EQ(form->OnStatusPublished.size(), 1u);
}

}  // namespace
}  // namespace korvane::testkit
