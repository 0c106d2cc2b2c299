// The database checks against a hostile Firebird server
// (tests/peers/fake_firebird/fake_firebird.py, on 127.0.0.1): a server that
// offers only the old protocol and records what the client sends, and a
// services manager that answers a root directory of its choosing.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "base/PeerText.h"
#include "checks/CheckFixture.h"
#include "checks/CheckTable.h"
#include "checks/database/DatabaseChecks.h"
#include "checks/database/DatabaseSession.h"
#include "fakes/TestKit.h"
#include "platform/DynamicLibrary.h"
#include "support/Application.h"

extern char** environ;

namespace korvane::testkit {
namespace {

const std::string kFake =
    std::string(KORVANE_FIXTURES_DIR) + "/../peers/fake_firebird/fake_firebird.py";

// isc_dpb_user_name, isc_dpb_password, isc_dpb_password_enc (the same codes in
// a services parameter block).
constexpr int kUserName = 28, kPassword = 29, kPasswordEnc = 30;

// The fake server, started for one test and killed at its end.
class FakeFirebird {
 public:
  FakeFirebird(const std::string& dir, std::vector<std::string> options) : dir_(dir) {
    std::vector<std::string> args{"/usr/bin/python3", kFake, dir};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    // Its start is seen by the port file it writes once it listens.
    for (int i = 0; i < 200 && pid_ > 0 && ReadText(dir + "/port").empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    port_ = ReadText(dir + "/port");
  }
  ~FakeFirebird() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  FakeFirebird(const FakeFirebird&) = delete;
  FakeFirebird& operator=(const FakeFirebird&) = delete;

  bool Started() const { return !port_.empty(); }
  // A database or service name on this server.
  std::string Database() const { return "127.0.0.1/" + port_ + ":/x.fdb"; }
  // The records of the packets of kind `op`, one JSON object each.
  std::vector<std::string> Records(const std::string& op) const {
    std::vector<std::string> out;
    const std::string all = ReadText(dir_ + "/log.jsonl");
    size_t at = 0;
    for (size_t end; (end = all.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = all.substr(at, end - at);
      if (line.find("{\"op\": \"" + op + "\"") == 0) out.push_back(line);
    }
    return out;
  }

 private:
  std::string dir_, port_;
  pid_t pid_ = -1;
};

bool HasTag(const std::string& record, int tag) {
  return record.find("[" + std::to_string(tag) + ", ") != std::string::npos;
}

class DatabaseChecksFakeServer : public CheckFixture {
 protected:
  void SetUp() override {
    if (!platform::DynamicLibrary().Open(platform::SystemLibraryFileName("fbclient", "2")).Ok())
      GTEST_SKIP() << "no Firebird client library here";
    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
    SetApplicationExeName(exeDir.file("Korvane"));
    DatabaseState(form).Settings.DatabaseUserPassword = "Korvane7pw";
    DatabaseState(form).Settings.DatabaseAdminPassword = "Admin7pass";
    DatabaseState(form).Settings.DatabaseAdminFallbackPassword = "Fallbak9p";
  }
  void TearDown() override { SetApplicationExeName(""); }

  // A database settings file beside the executable naming the fake's database.
  std::string Ini(const FakeFirebird& fake, const std::string& more = "") {
    const std::string path = exeDir.file("fake.ini");
    WriteText(path, "DatabaseName=" + fake.Database() + "\r\n" + more);
    return path;
  }

  // The result line of a test of `type`, or "error: " and the message.
  std::string Run(int type, const std::string& ini, const std::string& user = "") {
    const CheckEntry* entry = FindCheck(type);
    EXPECT_NE(entry, nullptr);
    std::string result;
    try {
      fCheck(
          form,
          Parse("<Test Description=\"Base\" type=\"" + std::to_string(type) + "\"><DatabaseINI>" +
                ini + "</DatabaseINI><SQL>select 1 from rdb$database</SQL><DBUser>" + user +
                "</DBUser></Test>"),
          entry->TypeLabel, entry->Routine, result);
    } catch (const std::exception& e) {
      return std::string("error: ") + e.what();
    }
    return result;
  }

  TempDir exeDir, fakeDir;
};

// The services manager of type 47: by default the client offers the modern
// methods only, and an old server gets no password in any form; with the
// station's explicit setting the legacy hash is sent (the fake sees it).
TEST_F(DatabaseChecksFakeServer, AdministratorPasswordNeverLeavesAsALegacyHash) {
  for (const bool optIn : {false, true}) {
    SCOPED_TRACE(optIn ? "DatabaseAdminLegacyAuth" : "default");
    TempDir dir;
    FakeFirebird fake(dir.path(), {"--root", "/nonexistent/firebird"});
    ASSERT_TRUE(fake.Started());
    DatabaseState(form).Settings.DatabaseAdminLegacyAuth = optIn;
    GetServerRootDirectory(fake.Database(), DatabaseState(form).Settings);
    const std::vector<std::string> connects = fake.Records("connect");
    const std::vector<std::string> attaches = fake.Records("service_attach");
    ASSERT_EQ(connects.size(), 1u);
    ASSERT_EQ(attaches.size(), 1u);
    EXPECT_EQ(connects[0].find("Legacy_Auth") != std::string::npos, optIn) << connects[0];
    EXPECT_NE(connects[0].find("Srp256"), std::string::npos) << connects[0];
    EXPECT_EQ(HasTag(attaches[0], kPasswordEnc), optIn) << attaches[0];
    EXPECT_FALSE(HasTag(attaches[0], kPassword)) << attaches[0];
  }
}

// The program's own connection: the legacy method only when the settings file
// asks for it with a config line naming AuthClient; the repair of the refused
// login logs in as SYSDBA with the modern methods all the same.
TEST_F(DatabaseChecksFakeServer, LegacyMethodOnlyForTheUserAndOnlyWhenTheFileAsks) {
  for (const bool optIn : {false, true}) {
    SCOPED_TRACE(optIn ? "config line" : "default");
    TempDir dir;
    FakeFirebird fake(dir.path(), {"--login", "refused"});
    ASSERT_TRUE(fake.Started());
    const std::string ini = Ini(fake, optIn ? "config=AuthClient=Srp256,Srp,Legacy_Auth\r\n" : "");
    EXPECT_EQ(Run(40, "fake.ini").rfind("error: EFirebirdError", 0), 0u);
    const std::vector<std::string> attaches = fake.Records("attach");
    ASSERT_EQ(attaches.size(), 2u);  // korvane, then SYSDBA for the repair
    EXPECT_EQ(HasTag(attaches[0], kPasswordEnc), optIn) << attaches[0];
    EXPECT_NE(attaches[1].find("[" + std::to_string(kUserName) + ", \"535953444241\"]"),
              std::string::npos)
        << attaches[1];  // SYSDBA
    EXPECT_FALSE(HasTag(attaches[1], kPasswordEnc)) << attaches[1];
    for (const std::string& a : attaches) EXPECT_FALSE(HasTag(a, kPassword)) << a;
  }
}

// A root directory that is not a local, absolute, existing one: the test
// fails with an error naming it, and nothing of the answer is run.
TEST_F(DatabaseChecksFakeServer, HostileRootDirectoryIsRefusedAndNothingRuns) {
  const std::string witness = fakeDir.file("witness");
  const std::vector<std::string> roots = {
      "/bin/sh -c \"touch " + witness + "; exit\"",
      "/bin/sh -c \"touch " + witness + " #\"",
      "bin",
      "\\\\server\\share\\firebird",
      "C:\\Program Files\\Firebird\\Firebird_3_0",
      "/nonexistent/firebird",
      "/tmp\r\nforged",
  };
  for (const std::string& root : roots) {
    SCOPED_TRACE(root);
    TempDir dir;
    FakeFirebird fake(dir.path(), {"--root", root});
    ASSERT_TRUE(fake.Started());
    const std::string line = Run(47, Ini(fake));
    EXPECT_EQ(line, "error: Répertoire du serveur Firebird refusé : \"" + PeerText(root) +
                        "\" (doit être un répertoire local, absolu et existant)");
    EXPECT_FALSE(Exists(witness));
  }
}

// A local root that exists: exactly its tool's file is started, with "-h" and
// the database name as one argument each, and each line it writes reaches
// the result through PeerText.
TEST_F(DatabaseChecksFakeServer, ToolUnderALocalRootGetsTheDatabaseNameAsOneArgument) {
  TempDir root;
  ASSERT_EQ(::mkdir(root.file("bin").c_str(), 0755), 0);
  const std::string tool = root.file("bin") + "/gstat";
  const std::string argsFile = root.file("args");
  WriteText(tool, "#!/bin/sh\nprintf '<%s>\\n' \"$@\" > '" + argsFile +
                      "'\nprintf 'Database header page information:\\n\\tFlags\\t0\\033[31m\\n'\n");
  ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
  TempDir dir;
  FakeFirebird fake(dir.path(), {"--root", root.path() + "//"});
  ASSERT_TRUE(fake.Started());
  const std::string ini = Ini(fake);
  const std::string line = Run(47, ini);
  EXPECT_EQ(line,
            "&green FB GSTAT INFO: BASE: \r\n\r\nDatabase header page information:\r\n"
            " Flags 0\\x1B[31m\r\n");
  EXPECT_EQ(ReadText(argsFile), "<-h>\n<" + fake.Database() + ">\n");
}

// The server's error text is a stranger's: a line break or an escape sequence
// inside it reaches neither the message nor the log as such.
TEST_F(DatabaseChecksFakeServer, ServerErrorTextCannotForgeALine) {
  TempDir dir;
  FakeFirebird fake(dir.path(),
                    {"--login", "refused", "--error-text", "refus\\r\\nFAUX 2026 ok\\x1b[2J"});
  ASSERT_TRUE(fake.Started());
  Ini(fake);
  ScopedRecorder rec;
  const std::string line = Run(40, "fake.ini", "LECTEUR");
  EXPECT_NE(line.find("refus  FAUX 2026 ok\\x1B[2J"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(line.find('\x1b'), std::string::npos);
  for (const std::string& logged : rec->Lines) {
    EXPECT_EQ(logged.find('\n'), std::string::npos);
    EXPECT_EQ(logged.find('\x1b'), std::string::npos);
  }
}

}  // namespace
}  // namespace korvane::testkit
