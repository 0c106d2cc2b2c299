// The status page as the agent runs it, on a station driven by the fake
// clock: the setting, and what the page and the metrics show after ticks.
#include "app/status/StatusPage.h"

#include <gtest/gtest.h>

#include "HttpFetch.h"
#include "app/AppFixture.h"
#include "app/StartupFixture.h"
#include "fakes/ScriptedServer.h"
#include "logging/uApplicationLogger.h"

namespace korvane::testkit {
namespace {

TEST(ListenSetting, OnlyANumericLoopbackAddressWithAPort) {
  const struct {
    const char* setting;
    const char* address;  // empty: refused
    uint16_t port;
  } cases[] = {
      {"127.0.0.1:8484", "127.0.0.1", 8484},
      {"127.1.2.3:1", "127.1.2.3", 1},
      {"[::1]:65535", "::1", 65535},
      {"0.0.0.0:8484", "", 0},
      {"192.168.1.10:8484", "", 0},
      {"[::]:8484", "", 0},
      {"[::ffff:127.0.0.1]:8484", "", 0},
      {"localhost:8484", "", 0},
      {"::1:8484", "", 0},
      {"127.0.0.1", "", 0},
      {"127.0.0.1:", "", 0},
      {"127.0.0.1:0", "", 0},
      {"127.0.0.1:65536", "", 0},
      {"127.0.0.1:84a", "", 0},
      {"127.0.0.1:+84", "", 0},
      {"[::1]8484", "", 0},
      {":8484", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    std::string why;
    const std::optional<TListenAddress> listen = ReadListenAddress(c.setting, why);
    // An empty expected address marks a refused row.
    if (*c.address == '\0') {
      EXPECT_FALSE(listen);
      EXPECT_FALSE(why.empty());
      continue;
    }
    ASSERT_TRUE(listen);
    EXPECT_EQ(listen->Address.ToString(), c.address);
    EXPECT_EQ(listen->Port, c.port);
  }
}

class StatusPageTest : public AppFixture {
 protected:
  // Lays out a station: one log file under data, the client list, and the host's file. That file
  // holds a validation test whose result is named journaux, an output group fichiers with a test
  // over *.log bounded at 2 and 5, and a test whose description carries markup.
  void Station() {
    WriteText(data() + Sep() + "a.log", "x");
    WriteText(bin() + Sep() + "all_clients.xml", "<r/>");
    WriteText(bin() + Sep() + "POSTE1.xml",
              "<r><validation><Test Description=\"pre\" type=\"10\" "
              "ResultatPourValidation=\"journaux\"><Path>" +
                  data() + Sep() +
                  "*.log</Path></Test></validation>"
                  "<OutputFile name=\"fichiers\"><Test Description=\"F\" type=\"10\" "
                  "PerfData=\"journaux.cnt\"><Path>" +
                  data() + Sep() +
                  "*.log</Path><LimitYellow>2</LimitYellow><LimitRed>5</LimitRed></Test>"
                  "<Test Description=\"Tag &lt;b&gt;\" type=\"999\"/></OutputFile></r>");
  }
  // The setting that puts the page on the fixture's port on the IPv4 loopback.
  std::string Address() const { return "127.0.0.1:" + std::to_string(port); }

  uint16_t port = ClosedPort();
};

// Two ticks a minute apart, with an error logged between them, bring the counters to 2 ticks, 2
// files and 1 error. The handler put first makes each file take 2.5 s, so the last tick lasted
// 2.500 s.
TEST_F(StatusPageTest, AfterEachTickThePageAndTheMetricsFollowTheModel) {
  Station();
  // Starting stores the page on the form and logs the address it serves.
  const std::shared_ptr<TStatusPage> page = StartStatusPage(*form, Address());
  ASSERT_TRUE(page);
  EXPECT_EQ(form->StatusPage, page);
  EXPECT_EQ(page->Port(), port);
  EXPECT_TRUE(log->Contains("Page d'état sur http://" + Address() + "/"));
  // Before the first tick: the page answers, with nothing published yet.
  EXPECT_NE(Get(port, "/").find("Aucun fichier de statut publi"), std::string::npos);

  // Each status file takes 2.5 s on the clock: the tick's duration.
  form->OnStatusPublished.insert(
      form->OnStatusPublished.begin(),
      [this](TFormKorvane&, const TPublishedStatus&) { clock.AdvanceSeconds(2.5); });
  clock.Set(At(2024, 3, 5, 10, 0, 0));
  form->TimerRunTimer();
  form->PreviousRunTime = TDateTime(-1);  // a new slot: published again
  clock.Set(At(2024, 3, 5, 10, 1, 0));
  Log("Erreur de test", LogLevel::Error);
  form->TimerRunTimer();

  const std::string metrics = BodyOf(Get(port, "/metrics"));
  for (const char* line :
       {"\nkorvane_ticks_total 2\n", "\nkorvane_last_tick_duration_seconds 2.500\n",
        "\nkorvane_status_files_written_total 2\n", "\nkorvane_errors_total 1\n",
        "\nkorvane_forwarding_failures_total 0\n", "\nkorvane_group_status{group=\"fichiers\"} 2\n",
        "\nkorvane_perf{group=\"fichiers\",entry=\"journaux.cnt\"} 1\n"})
    EXPECT_NE(metrics.find(line), std::string::npos) << line << metrics;

  // The group shows red with the times of the second tick, the validation journaux shows True, and
  // the description with markup comes out upper-cased and escaped.
  const std::string html = BodyOf(Get(port, "/"));
  for (const char* piece :
       {"<h1>POSTE1</h1>", "Dernier cycle : 2024-03-05 10:01:00<br>",
        "Prochain cycle : 2024-03-05 10:02:02</p>",
        "<tr><td>fichiers</td><td><span class=\"c red\"></span> red</td><td>2024-03-05 "
        "10:01:00</td><td>2024-03-05 10:02:02</td><td><pre>POSTE1:red 2024-03-05 10:01:00\n",
        "<tr><td>journaux</td><td>True</td></tr>", "TAG &lt;B&gt;", " [005] Erreur de test\n"})
    EXPECT_NE(html.find(piece), std::string::npos) << piece << html;
}

// Three ways the page stays off while the form goes on: an empty setting, which is silent; a
// non-loopback address, which logs one level-5 line; and a port already held.
TEST_F(StatusPageTest, OffWhenEmptyRefusedOrTakenAndTheAgentRunsOn) {
  EXPECT_FALSE(StartStatusPage(*form, ""));
  EXPECT_EQ(log->AtLevel(5), std::vector<std::string>{});

  EXPECT_FALSE(StartStatusPage(*form, "0.0.0.0:8484"));
  EXPECT_EQ(log->AtLevel(5),
            std::vector<std::string>{
                "Page d'état désactivée : l'adresse 0.0.0.0 n'est pas une adresse de bouclage "
                "(127.0.0.0/8 ou ::1) : la page ne sert que le poste lui-même"});
  // Clears the log so the next check counts only the error from the taken port.
  log->Lines.clear();
  log->Levels.clear();

  const std::shared_ptr<TStatusPage> first = StartStatusPage(*form, Address());
  ASSERT_TRUE(first);
  TFormKorvane other;
  // A second form on the same port gets no page and logs one error, and the first page keeps
  // serving.
  EXPECT_FALSE(StartStatusPage(other, Address()));
  EXPECT_FALSE(other.StatusPage);
  const std::vector<std::string> errors = log->AtLevel(5);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(
      errors[0].rfind("Page d'état désactivée : écoute sur " + Address() + " impossible : ", 0), 0u)
      << errors[0];
  // The page that holds the port still answers.
  EXPECT_EQ(Get(port, "/").rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
}

class StatusPageStartup : public StartupFixture {};

// Start-up reads the setting and starts the page before the first tick; the
// end of the form stops it. A dry run serves nothing.
TEST_F(StatusPageStartup, StartedAtStartUpStoppedAtTheEndNeverInADryRun) {
  // The [StatusPage] setting points at this port, and both passes use the same one.
  const uint16_t port = ClosedPort();
  WriteText(bin() + Sep() + "all_clients.xml", "<r/>");
  WriteText(bin() + Sep() + "POSTE1.xml", "<r/>");
  Settings("[Config]\nhost=POSTE1\ndir=" + bb() +
           "\n[StatusPage]\nListen=127.0.0.1:" + std::to_string(port) + "\n");
  for (const bool dryRun : {false, true}) {
    SCOPED_TRACE(dryRun ? "dry run" : "agent");
    form = std::make_unique<TFormKorvane>();
    form->DryRun = dryRun;
    form->PrintStatusFile = [](const std::string&, const std::string&) { return true; };
    // FirstTickRan means start-up went as far as one tick, so the metrics already count 1.
    ASSERT_EQ(FormCreate(*form, shell), TStartupResult::FirstTickRan);
    EXPECT_EQ(static_cast<bool>(form->StatusPage), !dryRun);
    if (!dryRun) {
      EXPECT_NE(BodyOf(Get(port, "/metrics")).find("\nkorvane_ticks_total 1\n"), std::string::npos);
    }
    FormDestroy(*form);
    EXPECT_FALSE(form->StatusPage);
    // After FormDestroy nothing listens on the port, so connecting throws; in the dry run nothing
    // ever listened.
    EXPECT_THROW(ConnectLocal(port), platform::ESocketError);
  }
}

}  // namespace
}  // namespace korvane::testkit
