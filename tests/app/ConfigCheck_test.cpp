// korvane --check-config: each kind of problem, said at its place, in the
// files given or in those the agent would read.
#include "app/ConfigCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/Startup.h"
#include "support/Global_Utils.h"

namespace korvane::testkit {
namespace {

// Each test starts with an empty command line, on top of the scratch station AppFixture builds.
class ConfigCheck : public AppFixture {
 protected:
  ConfigCheck() { SetCommandLine({}); }

  // The problems of the files, each as its line with the file's bare name.
  std::vector<std::string> Lines(const std::vector<std::string>& files) {
    std::vector<std::string> lines;
    for (TConfigProblem p : CheckConfigFiles(files)) {
      // Only the bare file name is kept, so the expected lines do not depend on the scratch
      // directory's path.
      p.File = ExtractFileName(p.File);
      lines.push_back(ProblemLine(p));
    }
    return lines;
  }

  // Writes into bin/, next to the executable, and returns the full path to hand to the check.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = bin() + Sep() + name;
    WriteText(path, text);
    return path;
  }
};

// One malformed text, written as f.xml, and the exact problem lines the check must give for it.
struct BadFileCase {
  const char* name;
  const char* xml;
  std::vector<std::string> expected;
};

// Lets gtest show a case by its name in failure messages instead of a byte dump of the struct.
void PrintTo(const BadFileCase& c, std::ostream* os) {
  *os << c.name;
}

// Places are line:column, the column counted in characters and pointing at the '<' of the element
// concerned. In the second case the comment before <a holds two é of two bytes each: 13 characters
// but 15 bytes precede its '<', so column 14 is expected, not 16. In the first case the duplicate
// is reported at the tag's '<', column 3 after two spaces, because StartTag judges duplicates once
// the tag has closed.
const BadFileCase kBadFiles[] = {
    {"NotWellFormedAtItsPlace",
     "<K>\n  <OutputFile name=\"a\" name=\"b\"/>\n</K>\n",
     {"f.xml:2:3: Document XML incorrect (attribut en double: name)"}},
    {"ColumnsCountCharactersNotBytes",
     "<K>\n<!-- \xC3\xA9t\xC3\xA9 --> <a x=\"1\" x=\"2\"/>\n</K>\n",
     {"f.xml:2:14: Document XML incorrect (attribut en double: x)"}},
    {"RequiredAttributes",
     "<K>\n"
     "  <OutputFile><Test type=\"40\"/></OutputFile>\n"
     "  <Holidays><Jour date=\"2024-12-25\"/></Holidays>\n"
     "  <ResultFileViaEmail SMTPPORT=\"25\"/>\n"
     "  <ResultFileViaEmail SMTPSERVER=\"relais\"/>\n"
     "</K>\n",
     {"f.xml:2:3: Attribut name absent de l'élément OutputFile",
      "f.xml:2:15: Attribut Description absent de l'élément Test",
      "f.xml:3:13: Attribut name absent de l'élément Jour",
      "f.xml:4:3: Attribut SMTPSERVER absent de l'élément ResultFileViaEmail",
      "f.xml:5:3: Attribut SMTPPORT absent de l'élément ResultFileViaEmail"}},
    {"TimesDatesAndDayRanges",
     "<K>\n"
     "  <OutputFile name=\"o\" runstart=\"25:00\" rundays=\"1\">\n"
     "    <Test Description=\"t\" type=\"40\" runat=\"7h\" WaitUntil=\"demain\"/>\n"
     "    <Test Description=\"u\" type=\"40\" runstart=\"aa\" runstop=\"06:00\" rundays=\"1-5\"/>\n"
     "  </OutputFile>\n"
     "  <Holidays><Jour date=\"2024-12-5\" name=\"x\"/></Holidays>\n"
     "</K>\n",
     {"f.xml:2:3: runstart: '25:00' n'est pas une heure correcte",
      "f.xml:3:5: rundays: '' n'est pas une valeur entière correcte",
      "f.xml:3:5: runat: '7h' n'est pas une heure correcte",
      "f.xml:3:5: Date illisible dans WaitUntil: \"demain\" (le test n'attend pas)",
      "f.xml:4:5: Heure illisible dans runstart: \"aa\" (la fenêtre du groupe s'applique)",
      "f.xml:6:13: Date de jour férié illisible: \"2024-12-5\" (attendu aaaa-mm-jj)"}},
    {"TypesIntervalsAndLimits",
     "<K><validation>\n"
     "  <Test Description=\"a\" type=\"99\"/>\n"
     "  <Test Description=\"b\" type=\"1O\" runeach=\"0\"/>\n"
     "  <Test Description=\"c\" type=\"20\" runeach=\"-3\"><LimitYellow>dix</LimitYellow>"
     "<LimitRed>5</LimitRed><Path>C:\\x\\*</Path></Test>\n"
     "</validation></K>\n",
     {"f.xml:2:3: Type de test inconnu de cette version: 99",
      "f.xml:3:3: type: '1O' n'est pas une valeur entière correcte",
      "f.xml:3:3: runeach doit valoir au moins 1: \"0\"",
      "f.xml:4:3: runeach doit valoir au moins 1: \"-3\"",
      "f.xml:4:48: LimitYellow n'est pas un nombre entier: \"dix\" (les deux seuils valent alors "
      "0)"}},
    {"ElementsTheChecksRead",
     "<K><validation>\n"
     "  <Test Description=\"vide\" type=\"10\"><Path/></Test>\n"
     "  <Test Description=\"âge\" type=\"10\"><Path MaxMinutesOlderThanNow=\"1h\">C:\\*</Path>"
     "</Test>\n"
     "  <Test Description=\"date\" type=\"15\"><Filename>C:\\f</Filename></Test>\n"
     "  <Test Description=\"courrier\" type=\"30\"><PopSvr>h</PopSvr><PopUser>u</PopUser>"
     "</Test>\n"
     "  <Test Description=\"ping\" type=\"50\"><Pingip>h</Pingip><timeout>vite</timeout>"
     "<LimitClear></LimitClear></Test>\n"
     "  <Test Description=\"base\" type=\"40\"/>\n"
     "</validation></K>\n",
     {"f.xml:2:38: Elément Path absent ou vide dans le test vide",
      "f.xml:3:37: MaxMinutesOlderThanNow: '1h' n'est pas une valeur entière correcte",
      "f.xml:4:3: FileNotFoundIsError: '' n'est pas une valeur entière correcte",
      "f.xml:5:3: Elément PopPass absent ou vide dans le test courrier",
      "f.xml:6:56: timeout: 'vite' n'est pas une valeur entière correcte"}},
    {"StatusFileNamesThatAreRefused",
     "<K>\n"
     "  <OutputFile name=\"../evil\"/>\n"
     "  <OutputFile name=\"x.TMP\"/>\n"
     "  <OutputFile name=\"\"/>\n"
     "</K>\n",
     {"f.xml:2:3: Nom de fichier de statut refusé (il sortirait du répertoire externe): "
      "\"../evil\"",
      "f.xml:3:3: Nom de fichier de statut refusé (.tmp est réservé au fichier temporaire): "
      "\"x.TMP\"",
      "f.xml:4:3: Nom de fichier de statut refusé (il sortirait du répertoire externe): \"\""}},
    {"PreTestThatNoTestProduces",
     "<K>\n"
     "  <validation><Test Description=\"p\" type=\"51\" ResultatPourValidation=\"Partage\">"
     "<Pingip>h</Pingip></Test></validation>\n"
     "  <OutputFile name=\"o\"><Test Description=\"t\" type=\"51\"><Pingip>h</Pingip>\n"
     "    <CheckTestValidation>PARTAGE,absent</CheckTestValidation>\n"
     "  </Test></OutputFile>\n"
     "</K>\n",
     {"f.xml:4:5: Pré-test absent produit par aucun test (aucun ResultatPourValidation de ce "
      "nom)"}},
};

class ConfigCheckBadFile : public ConfigCheck, public ::testing::WithParamInterface<BadFileCase> {};

// The whole list is compared, so order counts. Lines come in document order, and checking goes on
// past a problem, as when OutputFile and the Test inside it each lack an attribute. Values that
// give no line, such as rundays="1-5" or an empty LimitClear, are thereby asserted to pass.
TEST_P(ConfigCheckBadFile, EachProblemAtItsPlace) {
  EXPECT_EQ(Lines({Write("f.xml", GetParam().xml)}), GetParam().expected);
}

// Names each instance after its case, so a failing one is shown under that name rather than an
// index.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigCheckBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigCheck, TheDemoConfigurationIsClean) {
  // The demo configuration, reached from the fixtures directory, must give no problem at all.
  const std::string demo = std::string(KORVANE_FIXTURES_DIR) + "/../../demo/";
  EXPECT_EQ(Lines({demo + "all_clients.xml", demo + "DEMO-STATION.xml"}),
            std::vector<std::string>());
}

TEST_F(ConfigCheck, APreTestMayComeFromAnEarlierFile) {
  const std::string shared =
      Write("all_clients.xml",
            "<K><validation><Test Description=\"p\" type=\"40\" ResultatPourValidation=\"RESEAU\"/>"
            "</validation></K>");
  const std::string station =
      Write("POSTE1.xml",
            "<K><OutputFile name=\"o\"><Test Description=\"t\" type=\"40\">"
            "<CheckTestValidation>reseau</CheckTestValidation></Test></OutputFile></K>");
  // Pre-tests are gathered across the files in the order given: the station's reseau is found as
  // RESEAU in the shared file, a match that ignores case, while the station file alone gives one
  // problem.
  EXPECT_EQ(Lines({shared, station}), std::vector<std::string>());
  EXPECT_EQ(Lines({station}).size(), 1u);
}

TEST_F(ConfigCheck, LoggersOfEveryStationAndApplication) {
  const std::string file = Write(
      "AppLogger.xml",
      "<AppLogger Version=\"1.2\">\n"
      "  <AllStations><AllApplications>\n"
      "    <Logger class=\"TFileLogger\" NiveauMax=\"5\" LogSpecifique=\"0\">"
      "<FileName>a.log</FileName></Logger>\n"
      "    <Logger class=\"TAutreLogger\" NiveauMax=\"5\" LogSpecifique=\"0\"/>\n"
      "  </AllApplications></AllStations>\n"
      "  <POSTE9><Application ExeName=\"AUTRE\">\n"
      "    <Logger class=\"TFileLogger\" NiveauMax=\"5\" LogSpecifique=\"0\" InsertTime=\"?\"/>\n"
      "    <Logger class=\"TMemoryLogger\" NiveauMax=\"5\" LogSpecifique=\"0\"><MaxLigne/>"
      "</Logger>\n"
      "  </Application></POSTE9>\n"
      "</AppLogger>\n");
  // Every station and application in the logger file is checked, not only this station: the POSTE9
  // section for AUTRE gives two of the three lines, while the TFileLogger with a FileName gives
  // none.
  EXPECT_EQ(Lines({file}),
            (std::vector<std::string>{
                "AppLogger.xml:4:5: TApplicationLogger : Configuration inattendue (TAutreLogger)",
                "AppLogger.xml:7:5: '?' n'est pas une valeur booléenne correcte",
                "AppLogger.xml:8:5: Le paramètre MaxLigne n'a pas de valeur"}));
}

TEST_F(ConfigCheck, SettingsFileAddressesAtTheirLine) {
  const std::string file = Write("korvane.ini",
                                 "[Config]\nhost=POSTE1\n[Delivery]\nResultMailFrom=agent@poste\n"
                                 "ResultMailTo=admin@site; a b@site\n");
  // Of the two recipients only "a b@site" is refused, for its blank; the place is column 1 of the
  // line that holds the setting.
  EXPECT_EQ(Lines({file}),
            std::vector<std::string>{"korvane.ini:5:1: Adresse électronique refusée (blanc) dans "
                                     "[Delivery] ResultMailTo: \"a b@site\" - adresse écartée"});
}

TEST_F(ConfigCheck, AMalformedBBServerAtItsLine) {
  const std::string file =
      Write("korvane.ini", "[Config]\nhost=POSTE1\n[Delivery]\nBBServer=bb.site:198400\n");
  EXPECT_EQ(Lines({file}), std::vector<std::string>{
                               "korvane.ini:4:1: Réglage [Delivery] BBServer refusé (port invalide "
                               "(de 1 à 65535)): \"bb.site:198400\" - envoi au serveur Big Brother "
                               "désactivé"});
  // Port 198400 is above 65535; rewriting the same path with port 1984 leaves no problem, the file
  // being read again by the next call.
  Write("korvane.ini", "[Config]\nhost=POSTE1\n[Delivery]\nBBServer=bb.site:1984\n");
  EXPECT_EQ(Lines({file}), std::vector<std::string>{});
}

TEST_F(ConfigCheck, DefaultFilesAreThoseTheAgentReads) {
  // The settings file start-up reads heads the list of default files.
  const std::string settings = SettingsFileName();
  WriteText(settings, "[Config]\nhost=POSTE1\ndir=/bb\n");
  Write("all_clients.xml", "Fichier Bidon\r\n");  // the placeholder: not a configuration
  std::vector<TConfigProblem> problems;
  // The placeholder all_clients.xml is left out, and the missing POSTE1.xml with no
  // korvane_config.xml becomes a problem naming the station's file.
  EXPECT_EQ(DefaultConfigFiles(problems), std::vector<std::string>{settings});
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].File, bin() + Sep() + "POSTE1.xml");
  EXPECT_EQ(problems[0].Message, "Fichier absent, et pas de korvane_config.xml pour en tenir lieu");

  // The initial file stands in for the station's until it takes its name.
  Write("korvane_config.xml", "<K/>");
  Write("all_clients.xml", "<K/>");
  problems.clear();
  EXPECT_EQ(DefaultConfigFiles(problems),
            (std::vector<std::string>{settings, bin() + Sep() + "all_clients.xml",
                                      bin() + Sep() + "korvane_config.xml"}));
  EXPECT_TRUE(problems.empty());

  Write("POSTE1.xml", "<K/>");
  // Once POSTE1.xml exists it takes the last place in place of korvane_config.xml.
  EXPECT_EQ(DefaultConfigFiles(problems).back(), bin() + Sep() + "POSTE1.xml");
}

TEST_F(ConfigCheck, UnreadableFilesAreProblems) {
  // A file that cannot be read gives one problem at 1:1 rather than stopping the check.
  const std::vector<std::string> lines = Lines({bin() + Sep() + "absent.xml"});
  EXPECT_EQ(lines, std::vector<std::string>{"absent.xml:1:1: Fichier introuvable ou illisible"});
  EXPECT_EQ(Lines({Write("vide.xml", " \r\n")}),
            std::vector<std::string>());  // skipped, as a run does
}

}  // namespace
}  // namespace korvane::testkit
