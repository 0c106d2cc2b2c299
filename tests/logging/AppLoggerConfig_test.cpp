// Which loggers AppLogger.xml gives, as a table of files and expectations.
#include <filesystem>

#include "LogTestFixture.h"
#include "base/Exceptions.h"
#include "logging/uApplicationLogger.h"
#include "logging/uFileLogger.h"
#include "logging/uMemoryLogger.h"
#include "logging/uWindowsEventLogger.h"
#include "platform/FileSystem.h"

namespace korvane {
namespace {

// "File:a.log", "Memory:m.log" or "Event" for each logger, joined by blanks.
std::string Describe(const TApplicationLogger& app) {
  // Only the file name part of each logger's file is kept, so the expectations do not depend on
  // the test folder that Path() gives.
  std::string out;
  for (size_t i = 0; i < app.LoggerCount(); ++i) {
    TLogger* l = app.GetLogger(i);
    if (!out.empty()) out += " ";
    // A logger of none of the three classes shows as "?", so an unexpected class makes the
    // comparison fail instead of being left out.
    if (auto* f = dynamic_cast<TFileLogger*>(l))
      out += "File:" + ExtractFileName(f->CurrentFileName);
    else if (auto* m = dynamic_cast<TMemoryLogger*>(l))
      out += "Memory:" + ExtractFileName(m->CurrentFileName);
    else if (dynamic_cast<TWindowsEventLogger*>(l))
      out += "Event";
    else
      out += "?";
  }
  return out;
}

// Writes the 1.2 form of a file logger, with FileName as a child element and fixed NiveauMax 100
// and LogSpecifique 0. The 1.0 cases in VersionRules write FileName as an attribute instead.
std::string FileLogger(const std::string& file) {
  return "<L class='TFileLogger' NiveauMax='100' LogSpecifique='0'><FileName>" + file +
         "</FileName></L>";
}

std::string App(const std::string& exe, const std::string& loggers) {
  return "<Application ExeName='" + exe + "'>" + loggers + "</Application>";
}

std::string Doc(const std::string& version, const std::string& body) {
  return "<?xml version='1.0'?><Config Version='" + version + "'>" + body + "</Config>";
}

// One row of a table test. With fails set, expected is the exact exception message; otherwise it
// is Describe() of the loaded loggers, and "" means a successful load that gives no logger.
struct ConfigCase {
  const char* name;
  std::string xml;
  std::string expected;  // Describe() after loading, or the error message
  bool fails = false;
  const char* exe = "Korvane";
};

class AppLoggerConfigTest : public LogTest {
 protected:
  // Each case writes its own AppLogger.xml and uses a fresh TApplicationLogger, so nothing carries
  // over from one case to the next.
  void Run(const ConfigCase& c) {
    // The program's name picks the Application element. In the cases, "outil.exe" matches ExeName
    // OUTIL and "Korvane2" still matches KORVANE, while the lower-case ExeName "korvane" matches
    // nothing.
    SetApplicationExeName(Path(c.exe));
    testkit::WriteText(Path("AppLogger.xml"), c.xml);
    TApplicationLogger app;
    try {
      app.LoadConfig(kAppLoggerConfigFile);
      EXPECT_FALSE(c.fails) << c.name << ": no error";
      EXPECT_EQ(Describe(app), c.expected) << c.name;
    } catch (const Exception& e) {
      EXPECT_TRUE(c.fails) << c.name << ": " << e.Message();
      if (c.fails) {
        EXPECT_EQ(e.Message(), c.expected) << c.name;
      }
      // A failed load keeps no logger, not even those built before the failing element. The "log
      // directory missing" case checks this after first.log was already made.
      EXPECT_EQ(app.LoggerCount(), 0u) << c.name;
    }
  }
};

// Lookup order shown by the cases: the station's own element, then AllStations; within each, an
// Application whose ExeName matches, then AllApplications. A station element whose only
// Application is for another program does not stop the search.
TEST_F(AppLoggerConfigTest, ChoosesTheStationAndTheApplication) {
  const std::string all = "<AllStations>" + App("KORVANE", FileLogger("all.log")) +
                          "<AllApplications>" + FileLogger("allapps.log") +
                          "</AllApplications></AllStations>";
  // For example, in "station's empty application is final" PC042 holds a KORVANE Application with
  // no logger. The search stops there, so Describe gives "" even though AllStations follows with
  // all.log.
  const ConfigCase cases[] = {
      {"station over AllStations",
       Doc("1.2", all + "<PC042>" + App("KORVANE", FileLogger("own.log")) + "</PC042>"),
       "File:own.log"},
      {"station for other programs falls back",
       Doc("1.2", "<PC042>" + App("OTHER", FileLogger("other.log")) + "</PC042>" + all),
       "File:all.log"},
      {"station's empty application is final",
       Doc("1.2", "<PC042>" + App("KORVANE", "") + "</PC042>" + all), ""},
      {"other station ignored",
       Doc("1.2", "<PC043>" + App("KORVANE", FileLogger("x.log")) + "</PC043>" + all),
       "File:all.log"},
      {"lower-case ExeName never matches",
       Doc("1.2", "<AllStations>" + App("korvane", FileLogger("lower.log")) + "<AllApplications>" +
                      FileLogger("allapps.log") + "</AllApplications></AllStations>"),
       "File:allapps.log"},
      {"Application without ExeName is passed over",
       Doc("1.2", "<AllStations><Application>" + FileLogger("no.log") + "</Application>" +
                      App("KORVANE", FileLogger("yes.log")) + "</AllStations>"),
       "File:yes.log"},
      {"copy named Korvane2 uses the title", Doc("1.2", all), "File:all.log", false, "Korvane2"},
      {"other program gets AllApplications", Doc("1.2", all), "File:allapps.log", false,
       "Outil.exe"},
      {"program key without extension",
       Doc("1.2", "<AllStations>" + App("OUTIL", FileLogger("outil.log")) + "</AllStations>"),
       "File:outil.log", false, "outil.exe"},
      {"no matching element anywhere",
       Doc("1.2", "<PC042>" + App("OTHER", FileLogger("x.log")) + "</PC042>"), ""},
      {"two loggers on one file",
       Doc("1.2", "<AllStations>" +
                      App("KORVANE", FileLogger("same.log") + FileLogger("same.log")) +
                      "</AllStations>"),
       "File:same.log File:same.log"},
      {"comments are no loggers",
       Doc("1.2", "<AllStations><AllApplications><!-- off -->" +
                      std::string("<E class='TWindowsEventLogger' NiveauMax='5' "
                                  "LogSpecifique='-1'/>") +
                      "</AllApplications></AllStations>"),
       "Event"},
      {"empty document", "  \r\n", ""},
  };
  for (const auto& c : cases) Run(c);
}

// The version compares by number, not by text: 1.10 lies above 1.1 and ignores the Korvane title
// element as 1.2 does. On an unknown class, 1.2 and 1.10 fail while 1.3 skips that element and
// keeps the known one.
TEST_F(AppLoggerConfigTest, VersionRules) {
  const std::string titled = "<AllStations><Korvane>" + FileLogger("title.log") +
                             "</Korvane><AllApplications>" + FileLogger("allapps.log") +
                             "</AllApplications></AllStations>";
  const std::string unknown =
      "<AllStations><AllApplications><L class='TFooLogger' NiveauMax='1' LogSpecifique='0'/>" +
      FileLogger("known.log") + "</AllApplications></AllStations>";
  // The 1.0 form puts FileName and MaxLigne on the element itself. From 1.1 on these attributes
  // are ignored, so the loggers load with no file name.
  const std::string v10 =
      "<AllStations><AllApplications>"
      "<L class='TFileLogger' NiveauMax='100' LogSpecifique='0' FileName='attr.log'/>"
      "<M class='TMemoryLogger' NiveauMax='100' LogSpecifique='0' FileName='mem.log' "
      "MaxLigne='7'/></AllApplications></AllStations>";
  const ConfigCase cases[] = {
      {"1.1 accepts the title element", Doc("1.1", titled), "File:title.log"},
      {"1.0 accepts the title element",
       Doc("1.0",
           "<AllStations><Korvane><L class='TFileLogger' NiveauMax='1' "
           "LogSpecifique='0' FileName='title.log'/></Korvane></AllStations>"),
       "File:title.log"},
      {"1.2 ignores the title element", Doc("1.2", titled), "File:allapps.log"},
      {"1.10 is above 1.1", Doc("1.10", titled), "File:allapps.log"},
      {"1.0 attributes become parameters", Doc("1.0", v10), "File:attr.log Memory:mem.log"},
      // Loaded, but the file logger has no file and the memory logger none either.
      {"1.1 ignores the attributes", Doc("1.1", v10), "File: Memory:"},
      {"1.0 file logger needs FileName",
       Doc("1.0",
           "<AllStations><AllApplications><L class='TFileLogger' NiveauMax='1' "
           "LogSpecifique='0'/></AllApplications></AllStations>"),
       "TApplicationLogger : Attribut FileName absent de l'élément L", true},
      {"1.2 fails on an unknown class", Doc("1.2", unknown),
       "TApplicationLogger : TApplicationLogger : Configuration inattendue (TFooLogger)", true},
      {"1.10 fails on an unknown class", Doc("1.10", unknown),
       "TApplicationLogger : TApplicationLogger : Configuration inattendue (TFooLogger)", true},
      {"1.3 skips an unknown class", Doc("1.3", unknown), "File:known.log"},
  };
  for (const auto& c : cases) Run(c);
}

// Every message starts with "TApplicationLogger : ". Missing attributes and bad values name the
// attribute, the element or the text at fault.
TEST_F(AppLoggerConfigTest, FailedLoadsSayWhy) {
  auto one = [](const std::string& logger) {
    return Doc("1.2",
               "<AllStations><AllApplications>" + logger + "</AllApplications></AllStations>");
  };
  // In the last case the backslash of "NoDir\\k.log" comes back in the message as
  // platform::kPathDelim, so the expected text holds on every platform.
  const ConfigCase cases[] = {
      {"no Version", "<Config><AllStations/></Config>",
       "TApplicationLogger : Attribut Version absent de l'élément Config", true},
      {"no class", one("<L NiveauMax='1' LogSpecifique='0'/>"),
       "TApplicationLogger : Attribut class absent de l'élément L", true},
      {"no NiveauMax", one("<L class='TWindowsEventLogger' LogSpecifique='0'/>"),
       "TApplicationLogger : Attribut NiveauMax absent de l'élément L", true},
      {"no LogSpecifique", one("<E class='TWindowsEventLogger' NiveauMax='1'/>"),
       "TApplicationLogger : Attribut LogSpecifique absent de l'élément E", true},
      {"NiveauMax not a number",
       one("<L class='TWindowsEventLogger' NiveauMax='x' "
           "LogSpecifique='0'/>"),
       "TApplicationLogger : 'x' n'est pas une valeur entière correcte", true},
      {"bad Boolean",
       one("<L class='TWindowsEventLogger' NiveauMax='1' LogSpecifique='0' "
           "InsertTime='oui'/>"),
       "TApplicationLogger : 'oui' n'est pas une valeur booléenne correcte", true},
      {"empty parameter",
       one("<L class='TFileLogger' NiveauMax='1' LogSpecifique='0'>"
           "<FileName/></L>"),
       "TApplicationLogger : Le paramètre FileName n'a pas de valeur", true},
      {"MaxLigne 10a",
       one("<L class='TMemoryLogger' NiveauMax='1' LogSpecifique='0'>"
           "<MaxLigne>10a</MaxLigne></L>"),
       "TApplicationLogger : MemoryLogger : Paramètre MaxLigne doit être un entier", true},
      {"log directory missing, earlier loggers freed",
       one(FileLogger("first.log") + FileLogger("NoDir\\k.log")),
       "TApplicationLogger : Impossible de créer le fichier " + Path("NoDir") +
           platform::kPathDelim + "k.log: " + testkit::NoSuchFolderReason(),
       true},
  };
  for (const auto& c : cases) Run(c);
  // Cut-off XML is checked only by its prefix, as the rest of the message comes from the XML
  // parser.
  testkit::WriteText(Path("AppLogger.xml"), "<Config Version='1.2'><AllStations>");
  TApplicationLogger app;
  try {
    app.LoadConfig(kAppLoggerConfigFile);
    ADD_FAILURE() << "malformed XML loaded";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().rfind("TApplicationLogger : ", 0), 0u) << e.Message();
  }
}

// Three file loggers show how LogSpecifique filters and how the line format follows InsertTime,
// InsertNiveauLog and FormatDateTime.
TEST_F(AppLoggerConfigTest, AttributesGiveTheLoggersSettings) {
  testkit::WriteText(Path("AppLogger.xml"),
                     Doc("1.2",
                         "<AllStations><AllApplications>"
                         "<L class='TFileLogger' NiveauMax='356' LogSpecifique='-1'>"
                         "<FileName>.\\a.log</FileName></L>"
                         "<L class='TFileLogger' NiveauMax='5' LogSpecifique='7' InsertTime='0' "
                         "InsertNiveauLog='FALSE'><FileName>b.log</FileName></L>"
                         "<L class='TFileLogger' NiveauMax='5' LogSpecifique='0' InsertTime='true' "
                         "InsertNiveauLog='2' FormatDateTime='hh:nn'><FileName>c.log</FileName></L>"
                         "</AllApplications></AllStations>"));
  TApplicationLogger app;
  app.LoadConfig(kAppLoggerConfigFile);
  ASSERT_EQ(app.LoggerCount(), 3u);
  // 356 is 256 + 100, so only the low byte is kept.
  EXPECT_EQ(app.GetLogger(0)->NiveauMax, 100);  // the low 8 bits of 356
  EXPECT_EQ(app.GetLogger(0)->LogSpecifique, -1);
  EXPECT_EQ(app.Version, "1.2");
  // The message "Erreur" is logged at level 5 for specific log 0. LogSpecifique -1 and 0 take it,
  // and 7 does not.
  app.Log("Erreur", 5, 0);
  // The default line is the full date and time to milliseconds, the level as three digits in
  // brackets, then the text and CR LF.
  EXPECT_EQ(Read("a.log"), "2024-03-05 14:07:09.123: [005] Erreur\r\n");
  EXPECT_EQ(Read("b.log"), "");  // LogSpecifique 7 takes no message of specific log 0
  // FormatDateTime hh:nn cuts the time down to hours and minutes. InsertNiveauLog='2' counts as
  // true, since it is a non-zero number.
  EXPECT_EQ(Read("c.log"), "14:07: [005] Erreur\r\n");
}

// A Boolean attribute is True or False in any case, or a number, whole or
// not, that is true when it is not zero.
TEST_F(AppLoggerConfigTest, BooleanAttributesTakeWordsAndNumbers) {
  // Zero in any notation is false, as in "-0.0" or "0E-2". "$10" is a number and not zero, so it
  // is true. A comma decimal, a word other than True or False, an empty value, inf, nan and
  // partial exponents all fail the load.
  const struct {
    const char* value;
    int expected;  // 1 true, 0 false, -1 the load fails
  } cases[] = {{"True", 1}, {"tRUE", 1},   {"FALSE", 0}, {"0", 0},     {"2", 1},    {"-1", 1},
               {"$10", 1},  {"1.0", 1},    {"0.0", 0},   {"-0.0", 0},  {"0.25", 1}, {".5", 1},
               {"1e3", 1},  {"0E-2", 0},   {"1,0", -1},  {"oui", -1},  {"", -1},    {"inf", -1},
               {"nan", -1}, {"1.0.0", -1}, {"1e", -1},   {"+.e1", -1}, {"0x", -1}};
  for (const auto& c : cases) {
    testkit::WriteText(Path("AppLogger.xml"),
                       Doc("1.2", std::string("<AllStations><AllApplications>"
                                              "<L class='TWindowsEventLogger' NiveauMax='5' "
                                              "LogSpecifique='0' InsertTime='") +
                                      c.value + "'/></AllApplications></AllStations>"));
    TApplicationLogger app;
    try {
      app.LoadConfig(kAppLoggerConfigFile);
      ASSERT_EQ(app.LoggerCount(), 1u) << c.value;
      EXPECT_EQ(app.GetLogger(0)->InsertTime ? 1 : 0, c.expected) << c.value;
    } catch (const Exception& e) {
      EXPECT_EQ(c.expected, -1) << c.value << ": " << e.Message();
      if (c.expected == -1) {
        // The message quotes the value exactly as written in the attribute.
        EXPECT_EQ(e.Message(), "TApplicationLogger : '" + std::string(c.value) +
                                   "' n'est pas une valeur booléenne correcte");
      }
    }
  }
}

// When the session comes from the client LAPTOP12, the TS_ element named for that client is chosen
// over the server's PC042, even though PC042 comes first in the file.
TEST_F(AppLoggerConfigTest, TerminalClientStationElement) {
  station_.RemoteFrom("LAPTOP12");
  Run({"TS_ station",
       Doc("1.2", "<PC042>" + App("KORVANE", FileLogger("server.log")) + "</PC042><TS_LAPTOP12>" +
                      App("KORVANE", FileLogger("client.log")) + "</TS_LAPTOP12>"),
       "File:client.log"});
}

// No AppLogger.xml is written here, and a missing file loads without error and gives no logger.
TEST_F(AppLoggerConfigTest, NoFileGivesNoLoggers) {
  TApplicationLogger app;
  EXPECT_NO_THROW(app.LoadConfig(kAppLoggerConfigFile));
  EXPECT_EQ(app.LoggerCount(), 0u);
}

}  // namespace
}  // namespace korvane
