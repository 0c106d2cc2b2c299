// A week in the life of the agent, on a fake clock: 10,080 one-minute ticks of
// the real timer cycle (RunHeadless, whose waits move the clock) over a
// station that runs every test type against the live peers and forwards every
// status file by e-mail and to the configuration service, with the
// configuration synchronisation on. The figures of the process (resident
// memory, open descriptors, threads) and the sizes of the lists the run keeps
// are taken at the end of the first day and of the seventh: none may grow.
//
// Run by soak_test.sh, which starts the SMTP server and the configuration
// service of this test alone (a week of forwarding is thousands of messages
// and uploads) and names them in KORVANE_SMTP_* and KORVANE_SOAP_*.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/RunLoop.h"
#include "app/StartupFixture.h"
#include "checks/database/DatabaseSession.h"
#include "fakes/Peers.h"
#include "logging/uApplicationLogger.h"
#include "logging/uMemoryLogger.h"

namespace korvane::testkit {
namespace {

namespace fs = std::filesystem;

constexpr int kTicksPerDay = 1440;
constexpr int kDays = 7;

// What a week must not make grow.
struct Figures {
  long RssKiB = 0;
  size_t HeapInUse = 0;  // bytes the allocator has handed out
  size_t Descriptors = 0;
  size_t Threads = 0;
  std::vector<std::pair<std::string, size_t>> Lists;
};

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

size_t Entries(const fs::path& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

// AddressSanitizer keeps freed memory in quarantine (up to 256 MiB) before it
// reuses it, so resident memory under it says nothing about growth; its leak
// check at exit stands in for the figure.
bool UnderAddressSanitizer() {
  return dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
}

// A test of the week whose every scheduled run is counted and whose result
// must be green each time.
struct Watched {
  Watched(std::string description, int runEach)
      : Description(std::move(description)), RunEach(runEach) {}
  std::string Description;
  int RunEach;
  size_t Runs = 0;      // runs seen (a new value of its last result)
  size_t Expected = 0;  // runs its schedule asks for
  std::string Last;     // its last result at the previous tick
  std::string FirstNotGreen;
  std::string Mismatch;  // the first tick where a run and the schedule disagree
};

class Soak : public StartupFixture {
 protected:
  PeerSettings pop3{"dovecot",
                    {"KORVANE_POP3_HOST", "KORVANE_POP3_PORT", "KORVANE_POP3_USER",
                     "KORVANE_POP3_PASSWORD", "KORVANE_POP3_MESSAGES"}};
  PeerSettings firebird{"firebird",
                        {"KORVANE_FB_DATABASE", "KORVANE_FB_SYSDBA_PASSWORD",
                         "KORVANE_FB_READER_USER", "KORVANE_FB_READER_PASSWORD"}};
  PeerSettings smtp{"smtp", {"KORVANE_SMTP_HOST", "KORVANE_SMTP_PORT", "KORVANE_SMTP_MAILDIR"}};
  PeerSettings soap{"soapservice", {"KORVANE_SOAP_HOST", "KORVANE_SOAP_DIR"}};

  Figures Measure() {
    Figures f;
    f.RssKiB = ResidentKiB();
    f.HeapInUse = mallinfo2().uordblks;
    f.Descriptors = Entries("/proc/self/fd");
    f.Threads = Entries("/proc/self/task");
    const TDatabaseState& db = DatabaseState(*form);
    size_t ring = 0;
    for (size_t i = 0; i < AppLogger().LoggerCount(); ++i)
      if (const auto* m = dynamic_cast<const TMemoryLogger*>(AppLogger().GetLogger(i)))
        ring += m->Lines.size();
    size_t stationFiles = 0;
    for (const auto& e : fs::directory_iterator(bin()))
      stationFiles += e.path().extension() != ".log";
    f.Lists = {
        {"LastResults", form->LastResults.Count()},
        {"ListBoxValidation", form->ListBoxValidation.Count()},
        {"ListBoxPerfData", form->ListBoxPerfData.Count()},
        {"ListBoxReturn", form->ListBoxReturn.Count()},
        {"Holidays", form->Holidays.Count()},
        {"HeaderReport lines", db.HeaderReport.Lines().Count()},
        {"IBDatabase parameters", db.Session ? db.Session->IBDatabase.DBParams.Count() : 0},
        {"loggers", AppLogger().LoggerCount()},
        {"memory logger lines", ring},
        {"external directory files", Entries(bb())},
        {"station directory files (logs aside)", stationFiles},
    };
    return f;
  }

  // The recorder's lines of the tick just ended: problems are kept, the rest
  // is dropped so that the test's own memory stays flat.
  void TakeTickLines() {
    for (size_t i = 0; i < log->Lines.size(); ++i) {
      const std::string& line = log->Lines[i];
      if (line.rfind("Création du fichier ", 0) == 0) ++published;
      if (log->Levels[i] <= static_cast<int>(LogLevel::Warning)) {
        ++problems;
        if (firstProblems.size() < 5) firstProblems.push_back(line);
      }
    }
    log->Lines.clear();
    log->Levels.clear();
  }

  void Watch(TDateTime now, TDateTime previous) {
    for (Watched& w : watched) {
      const bool due = MinuteOfDay(now) / w.RunEach != MinuteOfDay(previous) / w.RunEach;
      if (due) ++w.Expected;
      const std::string value = form->LastResults.Value(w.Description);
      if (value != w.Last) ++w.Runs;
      if (due != (value != w.Last) && w.Mismatch.empty())
        w.Mismatch = "at " + DateTimeToStr(now) + " after " + DateTimeToStr(previous) + ": " +
                     w.Last + " -> " + value;
      if (value.rfind("&green", 0) != 0 && w.FirstNotGreen.empty())
        w.FirstNotGreen = value.empty() ? "(no result)" : value;
      w.Last = value;
    }
  }

  std::vector<Watched> watched;
  size_t published = 0;
  size_t problems = 0;
  std::vector<std::string> firstProblems;
};

// The schedules of the week (runeach, in minutes: a test runs when the minute
// of the day divided by it changes). A file check and a ping run at every
// tick, in the pre-tests, which publish nothing; the outputs' file checks
// run with the 25-minute publication; the mailbox once an hour and the
// database tests every two hours, since a login costs the server about
// 100 ms. Each publication of an output is an e-mail and an upload.
constexpr int kEveryTick = 1;
constexpr int kFileEach = 25;
constexpr int kMailEach = 60;
constexpr int kDatabaseEach = 120;

std::string Tag(const std::string& name, const std::string& text) {
  return "<" + name + ">" + text + "</" + name + ">";
}
// A Test element: its description, type and runeach, more attributes (each
// after a blank) and its child elements.
std::string TestElement(const std::string& description, int type, int runEach,
                        const std::string& body, const std::string& attributes = "") {
  return "<Test Description=\"" + description + "\" type=\"" + std::to_string(type) +
         "\" runeach=\"" + std::to_string(runEach) + "\"" + attributes + ">" + body + "</Test>";
}
std::string Limits(int yellow, int red) {
  return Tag("LimitYellow", std::to_string(yellow)) + Tag("LimitRed", std::to_string(red));
}

TEST_F(Soak, AWeekOfTicksAgainstThePeersGrowsNothing) {
  for (const PeerSettings* p : {&pop3, &firebird, &smtp, &soap})
    if (!p->Ready()) GTEST_SKIP() << p->WhyNot();

  // The week starts now, to the minute: the service dates the files it takes
  // by the real clock, and a date more than a day ahead of the station's
  // would be refused. The first tick must run every schedule: a test runs when
  // its slot of the day differs from the previous tick's, which is midnight
  // before the first tick. So a start in the day's first slot of the longest
  // schedule is moved back by three hours, into the evening before.
  TDateTime start(
      static_cast<double>(static_cast<long long>(platform::SystemClock().Now().Value * 1440.0)) /
      1440.0);
  if (MinuteOfDay(start) < kDatabaseEach) start = start - 3.0 / 24.0;
  clock.Set(start);

  const std::string host = "SOAK";
  const std::string data = this->data();
  WriteText(data + Sep() + "a.log", "x");
  WriteText(data + Sep() + "b.log", "yy");
  WriteText(data + Sep() + "backup.fbk", "z");
  WriteText(bin() + Sep() + "soak.ini",
            "DatabaseName=localhost:" + firebird.Get("KORVANE_FB_DATABASE") + "\r\n");
  Settings("[Config]\nhost=" + host + "\ndir=" + bb() + "\n[Delivery]\nConfigServiceHost=" +
           soap.Get("KORVANE_SOAP_HOST") + "\nResultMailFrom=korvane@soak.test\n" +
           "ResultMailTo=bb@example.test\n[Database]\nDatabaseUserPassword=" +
           firebird.Get("KORVANE_FB_READER_PASSWORD") +
           "\nDatabaseAdminPassword=" + firebird.Get("KORVANE_FB_SYSDBA_PASSWORD") +
           "\nDatabaseAdminFallbackPassword=Fallbak9p\n");
  // Every line up to level 100 to a file of the day; the last 200 lines of
  // every level in a ring, which an error would write out.
  WriteText(bin() + Sep() + "AppLogger.xml",
            "<Loggers Version=\"1.2\"><AllStations><AllApplications>"
            "<Logger class=\"TFileLogger\" NiveauMax=\"100\" LogSpecifique=\"0\">"
            "<FileName>.\\soak_?DATE?.log</FileName></Logger>"
            "<Logger class=\"TMemoryLogger\" NiveauMax=\"255\" LogSpecifique=\"0\">"
            "<FileName>.\\ring_?DATE?.log</FileName><MaxLigne>200</MaxLigne>"
            "<DumpType>Ring</DumpType><NiveauDump>5</NiveauDump></Logger>"
            "</AllApplications></AllStations></Loggers>");
  AppLogger().LoadConfig("AppLogger.xml");
  ASSERT_EQ(AppLogger().LoggerCount(), 3u);  // the two, and the test's recorder

  const std::string forwarding = "<ResultFileViaEmail SMTPSERVER=\"" +
                                 smtp.Get("KORVANE_SMTP_HOST") + "\" SMTPPORT=\"" +
                                 smtp.Get("KORVANE_SMTP_PORT") + "\"/><ResultFileViaWebService/>";
  // The shared file: an old local copy, and the service's newer one, which the
  // first synchronisation brings down.
  WriteText(bin() + Sep() + "all_clients.xml", "<r/>");
  ASSERT_TRUE(platform::SetFileDate(bin() + Sep() + "all_clients.xml",
                                    EncodeDateTime({2011, 1, 1, 0, 0, 0, 0})));
  const std::string serviceFiles = soap.Get("KORVANE_SOAP_DIR") + "/files";
  fs::create_directories(serviceFiles);
  const auto shared = [&](const std::string& limits) {
    return "<r>" + forwarding + "<OutputFile name=\"commun\">" +
           TestElement("Commun", 10, kFileEach, Tag("Path", data + Sep() + "*.log") + limits) +
           "</OutputFile></r>";
  };
  WriteText(serviceFiles + "/all_clients.xml", shared(Limits(10, 20)));

  const auto db = [&](const std::string& description, int type, const std::string& sql) {
    return TestElement(description, type, kDatabaseEach,
                       Tag("DatabaseINI", "soak.ini") + Tag("SQL", sql) +
                           Tag("DBUser", firebird.Get("KORVANE_FB_READER_USER")) +
                           Limits(1000000, 2000000));
  };
  const std::string ping = Tag("Pingip", "127.0.0.1") + Limits(3, 1);
  // The file outputs keep the holiday of the third day; the others run on it.
  const std::string station =
      "<r>" + forwarding + "<Holidays><j date=\"" + FormatDateTime("yyyy-mm-dd", start + 2.0) +
      "\" name=\"Soak\"/></Holidays>"
      "<validation runholidays=\"true\">" +
      TestElement("Donnees", 10, kEveryTick, Tag("Path", data + Sep() + "*") + Limits(10, 20),
                  " ResultatPourValidation=\"DONNEES\"") +
      TestElement("Boucle", 50, kEveryTick, ping, " ResultatPourValidation=\"BOUCLE\"") +
      "</validation><OutputFile name=\"fichiers\">" +
      TestElement("Journaux", 10, kFileEach,
                  Tag("Path", data + Sep() + "*.log") + Limits(10, 20) +
                      Tag("CheckTestValidation", "DONNEES"),
                  " PerfData=\"journaux.cnt\"") +
      TestElement("Sauvegarde", 15, kFileEach,
                  Tag("Filename", data + Sep() + "backup.fbk") + Tag("FileNotFoundIsError", "1") +
                      Limits(100000, 200000)) +
      TestElement("Taille", 20, kFileEach, Tag("Path", data + Sep() + "*") + Limits(1000, 2000),
                  " PerfData=\"taille.oct\"") +
      "</OutputFile><OutputFile name=\"reseau\" runholidays=\"true\">" +
      TestElement(
          "Boite", 30, kMailEach,
          Tag("PopSvr", pop3.Get("KORVANE_POP3_HOST") + ":" + pop3.Get("KORVANE_POP3_PORT")) +
              Tag("PopUser", pop3.Get("KORVANE_POP3_USER")) +
              Tag("PopPass", pop3.Get("KORVANE_POP3_PASSWORD")) + Limits(1000, 2000),
          " PerfData=\"boite.cnt\"") +
      TestElement("Boucle51", 51, kMailEach, ping + Tag("CheckTestValidation", "BOUCLE")) +
      "</OutputFile><OutputFile name=\"base\" runholidays=\"true\">" +
      db("Requete", 40, "select count(*) from rdb$database") +
      db("Valeurs", 41, "select current_user, 1 from rdb$database") + db("Derniere", 48, "") +
      db("Ecart", 49, "") +
      TestElement("Entete", 47, kDatabaseEach, Tag("DatabaseINI", bin() + Sep() + "soak.ini")) +
      "</OutputFile></r>";
  WriteText(bin() + Sep() + host + ".xml", station);

  watched = {{"Donnees", kEveryTick},    {"Boucle", kEveryTick},      {"Commun", kFileEach},
             {"Boite", kMailEach},       {"Boucle51", kMailEach},     {"Requete", kDatabaseEach},
             {"Valeurs", kDatabaseEach}, {"Derniere", kDatabaseEach}, {"Ecart", kDatabaseEach},
             {"Entete", kDatabaseEach}};

  // The test's own memory stays flat too: the figures' places and the
  // recorder's lines are made before the week.
  std::vector<Figures> days(kDays + 1, Measure());
  log->Lines.reserve(16384);
  log->Levels.reserve(16384);
  std::vector<double> secondsPerDay;
  secondsPerDay.reserve(kDays);
  int ticks = 0;
  TDateTime previous(-1.0);
  std::string sharedBefore = ReadText(bin() + Sep() + "all_clients.xml");
  int downloads = 0;
  auto dayStart = std::chrono::steady_clock::now();
  const auto began = dayStart;
  const TIdleWait idle = [&](int ms) {
    ++ticks;
    TakeTickLines();
    // A shared file that came down clears the last results: every test of
    // the tick was due.
    const std::string sharedNow = ReadText(bin() + Sep() + "all_clients.xml");
    const bool cameDown = sharedNow != sharedBefore;
    downloads += cameDown;
    sharedBefore = sharedNow;
    Watch(form->RunTime, cameDown ? TDateTime(-1.0) : previous);
    previous = form->RunTime;
    if (ticks == 4 * kTicksPerDay) {
      // Mid-week the service's shared file changes: it comes down again.
      WriteText(serviceFiles + "/all_clients.xml", shared(Limits(11, 21)));
    }
    if (ticks % kTicksPerDay == 0) {
      days[ticks / kTicksPerDay] = Measure();
      const auto now = std::chrono::steady_clock::now();
      secondsPerDay.push_back(std::chrono::duration<double>(now - dayStart).count());
      dayStart = now;
    }
    clock.AdvanceSeconds(ms / 1000.0);
    return ticks == kDays * kTicksPerDay || form->TerminateRequested;
  };
  ASSERT_EQ(RunHeadless(*form, shell, TRunMode::Continuous, idle), 0);
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  ASSERT_EQ(ticks, kDays * kTicksPerDay);
  ASSERT_EQ(secondsPerDay.size(), static_cast<size_t>(kDays));

  // The figures, in a form to copy.
  const Figures& first = days[1];
  const Figures& last = days[kDays];
  std::printf("Soak: %d ticks of one minute (%d days) in %.1f s of real time\n", ticks, kDays,
              took);
  std::printf("  %-38s %10s %10s\n", "figure", "day 1", "day 7");
  std::printf("  %-38s %10ld %10ld\n", "VmRSS (KiB)", first.RssKiB, last.RssKiB);
  std::printf("  %-38s %10zu %10zu\n", "heap in use (bytes)", first.HeapInUse, last.HeapInUse);
  std::printf("  %-38s %10zu %10zu\n", "open descriptors", first.Descriptors, last.Descriptors);
  std::printf("  %-38s %10zu %10zu\n", "threads", first.Threads, last.Threads);
  for (size_t i = 0; i < first.Lists.size(); ++i)
    std::printf("  %-38s %10zu %10zu\n", first.Lists[i].first.c_str(), first.Lists[i].second,
                last.Lists[i].second);
  std::printf("  VmRSS (KiB) at the end of each day:");
  for (int day = 1; day <= kDays; ++day) std::printf(" %ld", days[day].RssKiB);
  std::printf("\n  heap in use (bytes) at the end of each day:");
  for (int day = 1; day <= kDays; ++day) std::printf(" %zu", days[day].HeapInUse);
  std::printf("\n  real seconds of each day:");
  for (double s : secondsPerDay) std::printf(" %.1f", s);
  std::printf("\n  runs (scheduled):");
  for (const Watched& w : watched)
    std::printf(" %s %zu (%zu)", w.Description.c_str(), w.Runs, w.Expected);
  std::printf("\n");

  const size_t mails = Entries(smtp.Get("KORVANE_SMTP_MAILDIR") + "/new");
  const size_t uploads = Entries(soap.Get("KORVANE_SOAP_DIR") + "/results");
  std::printf("  status files %zu, e-mailed %zu, uploaded %zu\n", published, mails, uploads);
  std::fflush(stdout);

  EXPECT_EQ(problems, 0u) << ::testing::PrintToString(firstProblems);
  for (const Watched& w : watched) {
    EXPECT_EQ(w.Runs, w.Expected) << w.Description << " " << w.Mismatch;
    EXPECT_EQ(w.FirstNotGreen, "") << w.Description;
  }
  // Every status file went both ways and none stayed behind.
  EXPECT_GT(published, static_cast<size_t>(kDays * kTicksPerDay / 25));
  EXPECT_EQ(mails, published);
  EXPECT_EQ(uploads, published);
  // The station's file went up; the shared file changed mid-week came down.
  EXPECT_EQ(ReadText(serviceFiles + "/" + host + ".xml"), station);
  EXPECT_EQ(ReadText(bin() + Sep() + "all_clients.xml"), shared(Limits(11, 21)));
  EXPECT_EQ(downloads, 2);

  EXPECT_EQ(last.Descriptors, first.Descriptors);
  EXPECT_EQ(last.Threads, first.Threads);
  for (size_t i = 0; i < first.Lists.size(); ++i)
    EXPECT_EQ(last.Lists[i].second, first.Lists[i].second) << first.Lists[i].first;
  if (UnderAddressSanitizer()) {
    std::printf("  (AddressSanitizer: resident memory and heap not compared)\n");
  } else {
    // The allocator may keep a little more after six more days; a leak of a
    // hundred bytes a tick would be almost a megabyte. The Firebird client
    // library (3.0.11) itself keeps about 450 bytes outside the heap at each
    // connection that names its AuthClient, which every connection of the
    // agent does: the week's 430 connections show as some 190 KiB of
    // resident memory, and as a steady rise in the figures of each day.
    EXPECT_LE(last.HeapInUse, first.HeapInUse + 256 * 1024) << "the heap grew";
    EXPECT_LE(last.RssKiB, first.RssKiB + 1024) << "resident memory grew";
  }
  AppLogger().LoadConfig("absent.xml");
}

}  // namespace
}  // namespace korvane::testkit
