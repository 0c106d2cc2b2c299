/*
 * Drives whole report runs of the agent's form through AppFixture. Each test writes a
 * configuration with UseConfig, runs it with RunAt at a fixed present time and previous-run time,
 * then checks three things: the status file published in the external directory, the level-5 log
 * lines, and the form's fields. A status file is written as name.tmp and then renamed into place.
 * Several tests replace the form's hooks (SendResultViaEmail, SendResultViaWebService,
 * ProcessMessages, PrintStatusFile, View) with lambdas that record what the run hands them.
 * Successive RunAt calls on one fixture share the form, so last results, forwarding switches and
 * the last published text carry from one run to the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <system_error>

#include "AppFixture.h"
#include "checks/CommandOutput.h"
#include "fakes/SystemKit.h"

namespace korvane::testkit {
namespace {

namespace fs = std::filesystem;

// Separator between the test lines and the application line; every expected file below has it,
// even one with no test line at all.
constexpr const char* kSep = "---------------------------\r\n";

// Adds nothing to AppFixture: the form, log, directories, clock and status helpers all come from
// there.
class ReportRun : public AppFixture {};

// The same version text reappears inside the unsupported-type error line checked further down.
TEST_F(ReportRun, VersionIsReadFromTheProgramFile) {
  EXPECT_EQ(form->VersionText(), "1.0.0.1");
}

// Three files match *.log, a count between the yellow limit 2 and the red limit 5, so the line is
// yellow and the header takes that colour. The PerfData name adds one bbperfdata instance holding
// that count of 3.
TEST_F(ReportRun, GoldenStatusFileWithPerfDataAndAccents) {
  // skip.txt is there so that a pattern counting every file would give 4 instead of 3.
  for (const char* f : {"a.log", "b.log", "c.log", "skip.txt"}) WriteText(data() + Sep() + f, "x");
  UseConfig(
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<Korvane>"
      "<OutputFile name=\"fichiers\">"
      "<Test Description=\"Fichiers reçus é\" type=\"10\" PerfData=\"attente.cnt\">"
      "<Path>" +
      data() + Sep() +
      "*.log</Path><LimitYellow>2</LimitYellow><LimitRed>5</LimitRed>"
      "</Test></OutputFile></Korvane>");
  // The previous run was a minute earlier and on the other side of the hour, so the test is due
  // now.
  RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 59, 30));
  const std::string expected =
      "POSTE1:yellow 2024-03-05 10:00:30\r\n"
      "&yellow TOTAL FILE(S): FICHIERS REÇUS É->" +
      UpperCase(data()) + Sep() + "*.LOG:  3 LIMITS: Y[2] R[5]\r\n" + kSep + AppLine() +
      "<xml>\r\n<?xml version=\"1.0\" ?>\r\n<bbperfdata>\r\n<form> 4.20 </form>\r\n<comm>\r\n"
      "<hname>POSTE1</hname>\r\n<loc></loc>\r\n<sname>fichiers</sname>\r\n"
      "<logcol>yellow</logcol>\r\n</comm>\r\n"
      "<inst>\r\n<iname>attente.cnt</iname>\r\n<icol></icol>\r\n"
      "<obj><iobj></iobj><val>3</val></obj>\r\n</inst>\r\n"
      "</bbperfdata>\r\n</xml>\r\n";
  EXPECT_EQ(Status("fichiers"), expected);
  // After the rename no temporary file is left, yet the log still names the .tmp path that was
  // created.
  EXPECT_FALSE(Published("fichiers.tmp"));
  EXPECT_TRUE(log->Contains("Création du fichier " + bb() + Sep() + "fichiers.tmp"));
}

// The declaration says UTF-8, so the two-byte letters are converted and come back upper-cased in
// the red line that type 12, which is not supported, produces.
TEST_F(ReportRun, Utf8ConfigurationIsReadAsWindows1252) {
  UseConfig(reinterpret_cast<const char*>(
      u8"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><OutputFile name=\"o\">"
      u8"<Test Description=\"Noël ÿ\" type=\"12\"/></OutputFile></r>"));
  RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 59, 30));
  EXPECT_NE(Status("o").find("&red COMMAND TYPE: 12 - NOËL Ÿ: TYPE NON SUPPORTÉ DANS LA VERSION "
                             "KORVANE.EXE(1.0.0.1) CHEZ LE CLIENT\r\n"),
            std::string::npos)
      << Status("o");
}

// A configuration kept in ASCII spells accents and signs as character
// references: its texts still reach the status file, and name files, in
// Windows-1252.
TEST_F(ReportRun, CharacterReferencesGiveAWindows1252StatusFile) {
  // The directory is named with the single byte \xE9, the Windows-1252 é, which the reference
  // &#233; in the path must resolve to for the pattern to find a.log.
  ASSERT_TRUE(platform::CreateDirectories(data() + Sep() + "R\xE9seau"));
  platform::WriteFile(data() + Sep() + "R\xE9seau" + Sep() + "a.log", "x");
  UseConfig(
      "<r><OutputFile name=\"o\"><Test Description=\"R&#233;seau &#8364;\" type=\"10\" "
      "PerfData=\"r&#xE9;seau.cnt\"><Path>" +
      data() + Sep() + "R&#233;seau" + Sep() +
      "*.log</Path><LimitYellow>2</LimitYellow><LimitRed>5</LimitRed>"
      "</Test></OutputFile></r>");
  // One matching file stays under the yellow limit 2, so the line and the header are green.
  RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 59, 30));
  const std::string expected =
      "POSTE1:green 2024-03-05 10:00:30\r\n"
      "&green TOTAL FILE(S): R\xC9SEAU \x80->" +
      UpperCase(data()) + Sep() + "R\xC9SEAU" + Sep() + "*.LOG:  1 LIMITS: Y[2] R[5]\r\n" + kSep +
      AppLine() +
      "<xml>\r\n<?xml version=\"1.0\" ?>\r\n<bbperfdata>\r\n<form> 4.20 </form>\r\n<comm>\r\n"
      "<hname>POSTE1</hname>\r\n<loc></loc>\r\n<sname>o</sname>\r\n"
      "<logcol>green</logcol>\r\n</comm>\r\n"
      "<inst>\r\n<iname>r\xE9seau.cnt</iname>\r\n<icol></icol>\r\n"
      "<obj><iobj></iobj><val>1</val></obj>\r\n</inst>\r\n"
      "</bbperfdata>\r\n</xml>\r\n";
  // The description and path are upper-cased (\xC9, and &#8364; as the byte \x80), while the perf
  // name r\xE9seau.cnt keeps its lower case.
  EXPECT_EQ(Status("o"), expected);
}

// The error line keeps the description as written, not upper-cased, and is also the run's only
// level-5 log line.
TEST_F(ReportRun, TestWithoutTypeGivesItsErrorLine) {
  UseConfig("<r><OutputFile name=\"o\"><Test Description=\"Sans type\"/></OutputFile></r>");
  RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 59, 30));
  const std::string line =
      "&red Erreur commande: Sans type -> EAttributeMissing:Attribut type absent de l'élément Test";
  EXPECT_EQ(Status("o"), "POSTE1:red 2024-03-05 10:00:30\r\n" + line + "\r\n" + kSep + AppLine());
  EXPECT_EQ(log->AtLevel(5), std::vector<std::string>{line});
}

TEST_F(ReportRun, EmptyOutputHasHeaderSeparatorAndApplicationLineOnly) {
  UseConfig("<r><OutputFile name=\"vide\"/></r>");
  RunAt(At(2024, 3, 5, 12, 0, 0), At(2024, 3, 5, 11, 0, 0));  // a new 25-minute bucket
  EXPECT_EQ(Status("vide"), "POSTE1:green 2024-03-05 12:00:00\r\n" + std::string(kSep) + AppLine());
}

// First run: the test runs at 10:00:30 and its result is stored. Second run: the group's window
// 07:00 to 08:00 excludes 10:25:30, so the test is skipped and the stored result, stamped
// 10:00:30, is shown before the blue note.
TEST_F(ReportRun, BlueLineCarriesTheLastResult) {
  WriteText(data() + Sep() + "a.log", "x");
  const std::string test = "<Test Description=\"Logs\" type=\"10\" runeach=\"1\"><Path>" + data() +
                           Sep() +
                           "*.log</Path><LimitYellow>5</LimitYellow><LimitRed>9</LimitRed></Test>";
  UseConfig("<r><OutputFile name=\"o\">" + test + "</OutputFile></r>");
  RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 59, 30));
  UseConfig("<r><OutputFile name=\"o\" runstart=\"07:00\" runstop=\"08:00\">" + test +
            "</OutputFile></r>");
  RunAt(At(2024, 3, 5, 10, 25, 30), At(2024, 3, 5, 10, 24, 30));  // a new bucket: published
  const std::string last = "&green TOTAL FILE(S): LOGS->" + UpperCase(data()) + Sep() +
                           "*.LOG:  1 LIMITS: Y[5] R[9] (10:00:30)";
  EXPECT_EQ(Status("o"), "POSTE1:green 2024-03-05 10:25:30\r\n" + last +
                             " &blue>>TESTÉ ENTRE 07:00:00 ET 08:00:00\r\n" + kSep + AppLine());
}

TEST_F(ReportRun, PublishesWhenATestRanOrANewBucketBegins) {
  UseConfig(
      "<r><OutputFile name=\"o\"><Test Description=\"T\" type=\"12\" runeach=\"60\"/>"
      "</OutputFile></r>");
  RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 59, 30));  // hour bucket changes: runs
  ASSERT_TRUE(Published("o"));
  // Deleting the file lets Published tell whether the next run wrote it again.
  ASSERT_TRUE(platform::DeleteFile(bb() + Sep() + "o"));
  RunAt(At(2024, 3, 5, 10, 1, 30), At(2024, 3, 5, 10, 0, 30));  // too recent, same 25-min bucket
  EXPECT_FALSE(Published("o"));
  RunAt(At(2024, 3, 5, 10, 25, 30), At(2024, 3, 5, 10, 24, 30));  // too recent, new bucket
  ASSERT_TRUE(Published("o"));
  // The republished line is the earlier result of 10:00:30, because runeach="60" keeps the test
  // from running again.
  EXPECT_NE(Status("o").find("CHEZ LE CLIENT (10:00:30)\r\n"), std::string::npos) << Status("o");
}

// The header colour is the worst of red, yellow and green found in the lines. An "&red" inside a
// line counts as much as one at its start. "&clear", "&blue" and empty lines leave green, and the
// match is case-sensitive.
TEST_F(ReportRun, StatusColourTakesTheWorstLine) {
  struct Case {
    std::vector<std::string> lines;
    const char* colour;
  } cases[] = {
      {{}, "green"},
      {{"&green a", "&clear b", "", "&blue c"}, "green"},
      {{"&yellow a", "&clear b"}, "yellow"},
      {{"&yellow a", "&red b"}, "red"},
      {{"x &red inside", "&yellow"}, "red"},
      {{"&RED upper case does not count"}, "green"},
  };
  // Each case is loaded into a TStringList because that is what StatusColour takes.
  for (const auto& c : cases) {
    TStringList l;
    for (const auto& s : c.lines) l.Add(s);
    EXPECT_EQ(StatusColour(l), c.colour);
  }
}

// A blank document or a bare root element has no groups: the run writes no status file and not
// even an info line.
TEST_F(ReportRun, EmptyDocumentsWriteAndLogNothing) {
  for (const char* xml : {"", "  \r\n", "<root/>"}) {
    UseConfig(xml);
    RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
    EXPECT_TRUE(log->Lines.empty()) << xml;
  }
}

// The second OutputFile is never closed, so the whole document is refused before any group runs:
// "a" is not published although it comes first.
TEST_F(ReportRun, MalformedOrMissingFileEndsTheRunWithItsError) {
  UseConfig("<r><OutputFile name=\"a\"/><OutputFile name=\"b\">");
  RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
  ASSERT_EQ(log->AtLevel(5).size(), 1u);
  EXPECT_EQ(log->AtLevel(5)[0].rfind("Erreur sur bGo.Click:" + form->ConfigFileName, 0), 0u);
  EXPECT_FALSE(Published("a"));

  // bGoClick is called directly, without RunAt, to show that an unreadable configuration path
  // gives its own message.
  form->ConfigFileName = bin() + Sep() + "absent.xml";
  form->bGoClick();
  EXPECT_EQ(log->AtLevel(5).back(), "Erreur sur bGo.Click:Fichier introuvable ou illisible: " +
                                        bin() + Sep() + "absent.xml");
}

// The parser alone would take the first of two attributes or a bare "&": such a
// file is not XML, and running it would be a guess.
TEST_F(ReportRun, FileThatIsNotWellFormedIsNotRun) {
  const struct {
    const char* xml;
    const char* reason;
  } cases[] = {
      {"<r>\n<OutputFile name=\"a\" name=\"b\"/></r>", "attribut en double: name, ligne 2"},
      {"<r><OutputFile name=\"a & b\"/></r>", "caractère & isolé, ligne 1"},
  };
  for (const auto& c : cases) {
    UseConfig(c.xml);
    RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
    EXPECT_FALSE(Published("a")) << c.xml;
    EXPECT_FALSE(Published("a & b")) << c.xml;
    ASSERT_FALSE(log->AtLevel(5).empty()) << c.xml;
    EXPECT_EQ(log->AtLevel(5).back(), "Erreur sur bGo.Click:" + form->ConfigFileName +
                                          ": document XML incorrect (" + c.reason + ")");
  }
}

// Each document has one faulty element before a valid group named "after". The error ends the
// whole run, so "after" is never published.
TEST_F(ReportRun, RequiredSettingsEndTheRun) {
  const char* cases[] = {
      "<r><OutputFile/><OutputFile name=\"after\"/></r>",
      "<r><OutputFile runstart=\"7h\" name=\"x\"/><OutputFile name=\"after\"/></r>",
      "<r><Holidays><d date=\"2024-12-25\"/></Holidays><OutputFile name=\"after\"/></r>",
      "<r><ResultFileViaEmail SMTPSERVER=\"m\" SMTPPORT=\"x\"/><OutputFile name=\"after\"/></r>",
      "<r><OutputFile name=\"x\"><Test type=\"12\"/></OutputFile><OutputFile name=\"after\"/></r>",
  };
  for (const char* xml : cases) {
    UseConfig(xml);
    RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
    EXPECT_FALSE(Published("after")) << xml;
    ASSERT_FALSE(log->AtLevel(5).empty()) << xml;
    EXPECT_EQ(log->AtLevel(5).back().rfind("Erreur sur bGo.Click:", 0), 0u) << xml;
  }
}

// A relative step up, either separator, or an empty name would put the file elsewhere than
// directly in the external directory.
TEST_F(ReportRun, StatusFileNameThatLeavesTheDirectoryIsRefused) {
  ASSERT_TRUE(platform::CreateDirectories(bb() + Sep() + "sub"));
  for (const char* name : {"../evil", "..", "sub/x", "sub\\x", ""}) {
    UseConfig(std::string("<r><OutputFile name=\"") + name + "\"/></r>");
    RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
    ASSERT_FALSE(log->AtLevel(5).empty()) << name;
    EXPECT_EQ(log->AtLevel(5).back(),
              std::string("Erreur sur bGo.Click:Nom de fichier de statut refusé (il sortirait du "
                          "répertoire externe): \"") +
                  name + "\"");
  }
  // Neither the file nor its temporary twin appears outside or in the subdirectory.
  EXPECT_FALSE(Exists(dir.file("evil")));
  EXPECT_FALSE(Exists(dir.file("evil.tmp")));
  EXPECT_FALSE(Exists(bb() + Sep() + "sub" + Sep() + "x"));
}

// A control character in a status file name is refused as a separator is:
// the name also becomes the attachment's name of a forwarded e-mail. The
// refusal shows it escaped, so that it cannot start a log line of its own.
// (XML itself lets no other control character than these three and DEL
// through, even as a character reference.)
TEST_F(ReportRun, StatusFileNameWithAControlCharacterIsRefused) {
  // The character references put CR, LF, TAB and DEL into the name. The error line shows the first
  // three as blanks and DEL as \x7F.
  const struct {
    const char* attribute;  // as the configuration spells it
    const char* shown;      // in the error line
  } cases[] = {
      {"a&#13;&#10;X-A: 1", "a  X-A: 1"},
      {"t&#9;x", "t x"},
      {"d&#127;", "d\\x7F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attribute);
    UseConfig(std::string("<r><OutputFile name=\"") + c.attribute +
              "\"/><OutputFile name=\"after\"/></r>");
    RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
    EXPECT_EQ(log->AtLevel(5).back(),
              std::string("Erreur sur bGo.Click:Nom de fichier de statut refusé (il sortirait du "
                          "répertoire externe): \"") +
                  c.shown + "\"");
    EXPECT_FALSE(Published("after"));  // it ends the run, like the other refused names
  }
  // A non-recursive scan of the external directory must find nothing, not even a leftover .tmp.
  std::vector<std::string> written;
  EXPECT_TRUE(platform::ScanDirectory(
      bb(), [](std::string_view) { return true; },
      [&](const platform::DirEntry& e) { written.emplace_back(e.Name); }, false));
  EXPECT_EQ(written, std::vector<std::string>{});
}

// The old temporary file and the old status file both exist; the run must replace the status and
// leave no .tmp behind.
TEST_F(ReportRun, StaleTemporaryFileIsReplaced) {
  WriteText(bb() + Sep() + "o.tmp", "old garbage");
  WriteText(bb() + Sep() + "o", "previous status");
  UseConfig("<r><OutputFile name=\"o\"/></r>");
  RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
  EXPECT_FALSE(Published("o.tmp"));
  EXPECT_EQ(Status("o").rfind("POSTE1:green", 0), 0u);
}

// Makes a link as `make` does (std::filesystem::create_symlink, ...); 0 when
// it was made, as the system calls answer.
int Planted(void (*make)(const fs::path&, const fs::path&, std::error_code&),
            const std::string& target, const std::string& link) {
  // The error_code overloads of std::filesystem are used, so a failure is reported through ec
  // instead of thrown.
  std::error_code ec;
  make(target, link, ec);
  return ec.value();
}

// Whatever stands at name.tmp is taken away, never written through: a link to a
// file outside the external directory, a link to nowhere, a second name of an
// outside file, or a stale file of an earlier run.
TEST_F(ReportRun, TemporaryFileNeverFollowsNorReusesWhatIsPlanted) {
  // outside lies in the test directory, not in the external one, so any write through the planted
  // entry would show there.
  const std::string outside = dir.file("outside");
  const std::string tmp = bb() + Sep() + "o.tmp";
  const struct {
    const char* name;
    std::function<int()> plant;
    bool outsideExists;
    bool symbolicLink;
  } cases[] = {
      {"link to an outside file", [&] { return Planted(fs::create_symlink, outside, tmp); }, true,
       true},
      {"link to nowhere", [&] { return Planted(fs::create_symlink, outside, tmp); }, false, true},
      {"hard link to an outside file", [&] { return Planted(fs::create_hard_link, outside, tmp); },
       true, false},
      {"stale file of ours", [&] { return WriteText(tmp, "old"), 0; }, true, false},
  };
  UseConfig("<r><OutputFile name=\"o\"/></r>");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Where the tests can make no symbolic link, those cases cannot be planted.
    if (c.symbolicLink && !NoSymbolicLinkReason().empty()) continue;
    std::error_code ec;
    // Removing outside first gives "link to nowhere" a dangling target and lets each case start
    // from a known file.
    fs::remove(outside, ec);
    if (c.outsideExists) WriteText(outside, "untouched");
    ASSERT_EQ(c.plant(), 0);
    // The log is cleared so that Contains and AtLevel see this run only.
    log->Lines.clear();
    RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
    EXPECT_EQ(Status("o").rfind("POSTE1:green", 0), 0u);
    EXPECT_FALSE(Exists(tmp));
    EXPECT_TRUE(log->Contains("Création du fichier " + tmp));
    EXPECT_TRUE(log->AtLevel(5).empty());
    if (c.outsideExists) {
      EXPECT_EQ(ReadText(outside), "untouched");
    } else {
      EXPECT_FALSE(Exists(outside));
    }
  }
}

// The file is written at name.tmp and then renamed: an output named like the
// temporary file of another would be destroyed by it, so such names are refused.
TEST_F(ReportRun, StatusFileNameEndingInTmpIsRefused) {
  // Only a final ".tmp" is refused, in any letter case; even ".tmp" alone counts as ending in it.
  for (const char* name : {"x.tmp", "x.TMP", "a.b.Tmp", ".tmp"}) {
    UseConfig(std::string("<r><OutputFile name=\"") + name +
              "\"/><OutputFile name=\"after\"/></r>");
    RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
    ASSERT_FALSE(log->AtLevel(5).empty()) << name;
    EXPECT_EQ(log->AtLevel(5).back(),
              std::string("Erreur sur bGo.Click:Nom de fichier de statut refusé (.tmp est réservé "
                          "au fichier temporaire): \"") +
                  name + "\"");
    EXPECT_FALSE(Published(name)) << name;
    EXPECT_FALSE(Published("after")) << name;  // it ends the run, like the other refused names
  }
  // Names that merely contain tmp, or end in a longer or shorter extension, are published as
  // usual.
  for (const char* name : {"tmp", "x.tmpl", "x.tm"}) {
    UseConfig(std::string("<r><OutputFile name=\"") + name + "\"/></r>");
    RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
    EXPECT_TRUE(Published(name)) << name;
  }
}

// A status file that cannot take its place is no success: the failure is logged
// with both names and the system's reason, counted, and the run goes on.
TEST_F(ReportRun, StatusFileThatCannotBePutInPlaceIsLoggedAndTheRunGoesOn) {
  // A directory named "o" stands where the rename must put the file, so the rename fails with the
  // system's reason.
  ASSERT_TRUE(platform::CreateDirectories(bb() + Sep() + "o"));
  UseConfig("<r><OutputFile name=\"o\"/><OutputFile name=\"after\"/></r>");
  std::vector<std::string> mailed;
  form->SendResultViaEmail = [&](TFormKorvane&, const std::string& p, bool) {
    mailed.push_back(p);
  };
  // Email forwarding is switched on, so the mailed list shows which files are handed on.
  form->cbResultEmail.Checked = true;
  RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
  EXPECT_EQ(log->AtLevel(5),
            std::vector<std::string>{"Impossible de renommer le fichier " + bb() + Sep() +
                                     "o.tmp en " + bb() + Sep() + "o: " + FolderInTheWayReason()});
  // The failed rename counts as one error, and the later group is still written and mailed.
  EXPECT_EQ(form->ReportRunErrors, 1);
  EXPECT_TRUE(Published("after"));
  // Only the file that is in place is handed on.
  EXPECT_EQ(mailed, std::vector<std::string>{bb() + Sep() + "after"});
}

// While a run waits on an outside tool the window handles its events: a Go
// click that comes then must not start a second run inside the first.
TEST_F(ReportRun, NoSecondRunStartsWhileTheRunWaitsOnATool) {
  // Only one group, so any second hand-on could only come from a second run.
  UseConfig("<r><OutputFile name=\"o\"/></r>");
  int handed = 0, events = 0;
  TMemo memo;
  form->cbResultEmail.Checked = true;
  form->SendResultViaEmail = [&](TFormKorvane& f, const std::string&, bool) {
    ++handed;
    // The outside tool waits before it prints "done"; the capture calls ProcessMessages while it
    // waits.
    CaptureCommandOutput(f, FixtureProgramCommand("fixture_capture") + " sleep:300 out:done", memo);
  };
  form->ProcessMessages = [&] {
    // The Go click is simulated from inside the event loop during the wait, which makes it
    // re-entrant.
    if (++events == 1) form->bGoClick();  // the click, once
  };
  RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
  // At least the click event and one more must have been handled, proving the wait did pump
  // events.
  EXPECT_GE(events, 2);
  EXPECT_EQ(handed, 1);  // a second run would have published and handed on again
  EXPECT_EQ(memo.Text(), "done");
  // The in-progress flag is cleared once the single run ends.
  EXPECT_FALSE(form->RunInProgress());
}

// The external path names a directory that does not exist, so creating o.tmp fails and ends the
// run with one error.
TEST_F(ReportRun, UnwritableDirectoryKeepsThePreviousFileAndLogs) {
  form->EditBB_ExternalPath.Text = dir.file("missing-dir");
  UseConfig("<r><OutputFile name=\"o\"/></r>");
  RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
  ASSERT_EQ(log->AtLevel(5).size(), 1u);
  EXPECT_EQ(log->AtLevel(5)[0].rfind("Erreur sur bGo.Click:Impossible de créer le fichier " +
                                         dir.file("missing-dir") + Sep() + "o.tmp",
                                     0),
            0u);
}

// Forwarding elements are read in document order. In the first run the email switch acts only on
// "second", which follows it, and the web service switch acts on nothing. The switches stay
// checked, so the second run at 10:25:30 mails both files (3 in all) and uploads both.
TEST_F(ReportRun, ForwardingSwitchesActOnWhatFollowsThemAndStayOn) {
  std::vector<std::string> mailed, uploaded;
  form->SendResultViaEmail = [&](TFormKorvane&, const std::string& p, bool) {
    mailed.push_back(p);
  };
  form->SendResultViaWebService = [&](TFormKorvane&, const std::string& p) {
    uploaded.push_back(p);
  };
  UseConfig(
      "<r><OutputFile name=\"first\"/>"
      "<ResultFileViaEmail SMTPSERVER=\"relay\" SMTPPORT=\"2525\"/>"
      "<OutputFile name=\"second\"/><ResultFileViaWebService/></r>");
  RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
  EXPECT_EQ(mailed, std::vector<std::string>{bb() + Sep() + "second"});
  EXPECT_TRUE(uploaded.empty());
  // The SMTP host and port are taken from the element's attributes.
  EXPECT_EQ(form->SMTPSendResult.Host, "relay");
  EXPECT_EQ(form->SMTPSendResult.Port, 2525);
  RunAt(At(2024, 3, 5, 10, 25, 30), At(2024, 3, 5, 10, 24, 30));
  EXPECT_EQ(mailed.size(), 3u);
  EXPECT_EQ(uploaded, (std::vector<std::string>{bb() + Sep() + "first", bb() + Sep() + "second"}));
  EXPECT_TRUE(form->cbResultEmail.Checked);
  EXPECT_TRUE(form->cbResultWebService.Checked);
}

// The Holidays element lies between the groups: "before" runs normally, while "after" sees
// 2024-03-05 as a holiday and shows a blue line.
TEST_F(ReportRun, HolidaysApplyToTheGroupsThatFollowThem) {
  UseConfig("<r><OutputFile name=\"before\"><Test Description=\"A\" type=\"10\"><Path>" + data() +
            Sep() +
            "*</Path></Test></OutputFile>"
            "<Holidays><jour date=\"2024-03-05\" name=\"Fête\"/></Holidays>"
            "<OutputFile name=\"after\"><Test Description=\"B\" type=\"10\"><Path>" +
            data() + Sep() + "*</Path></Test></OutputFile></r>");
  RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
  // The holiday is stored under its date with its name.
  EXPECT_EQ(form->Holidays.Value("2024-03-05"), "Fête");
  EXPECT_EQ(Status("before").find("&blue"), std::string::npos);
  // No last result: the whole blue line stands behind a blank.
  EXPECT_NE(Status("after").find("\r\n &blue TOTAL FILE(S): B:  >>NON TESTÉ CAR FÉRIÉ: FÊTE\r\n"),
            std::string::npos)
      << Status("after");
}

// A validation group writes no file; it records the verdict under the ResultatPourValidation name
// and leaves ListBoxReturn empty.
TEST_F(ReportRun, ValidationGroupsPublishNothingButRecordTheirVerdict) {
  UseConfig(
      "<r><validation name=\"v\"><Test Description=\"V\" type=\"10\" "
      "ResultatPourValidation=\"PARTAGE\"><Path>" +
      data() + Sep() +
      "*</Path>"
      "<LimitYellow>5</LimitYellow><LimitRed>9</LimitRed></Test></validation></r>");
  RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
  EXPECT_FALSE(Published("v"));
  EXPECT_EQ(form->ListBoxValidation.Value("PARTAGE"), "True");
  EXPECT_TRUE(form->ListBoxReturn.Empty());
}

}  // namespace
}  // namespace korvane::testkit

namespace korvane::testkit {
namespace {

// With an empty external path the name would resolve at the root; the run refuses it with one
// error line.
TEST_F(ReportRun, EmptyExternalPathWritesNothingAtTheRoot) {
  form->EditBB_ExternalPath.Text = "";
  UseConfig("<r><OutputFile name=\"korvane-root-probe\"/></r>");
  RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
  // The probe name would land at the root if the empty path were used as is.
  EXPECT_FALSE(Exists("/korvane-root-probe"));
  ASSERT_EQ(log->AtLevel(5).size(), 1u);
  EXPECT_EQ(log->AtLevel(5)[0],
            "Erreur sur bGo.Click:Répertoire externe (BB External Path) non "
            "renseigné: fichier korvane-root-probe non écrit");
}

// Both a text file and /bin/sh lack the version record, so each gives an empty string.
TEST_F(ReportRun, FileWithoutVersionRecordHasEmptyVersion) {
  WriteText(dir.file("plain"), "not an executable");
  EXPECT_EQ(GetFileVersionString(dir.file("plain")), "");
  EXPECT_EQ(GetFileVersionString("/bin/sh"), "");  // an ELF file without the record
}

}  // namespace
}  // namespace korvane::testkit

namespace korvane::testkit {
namespace {

// What a window would show at each refresh of a run.
class ProgressRecorder : public IFormView {
 public:
  // Keeps only a reference; the form must outlive the recorder.
  explicit ProgressRecorder(const TFormKorvane& form) : form_(form) {}
  // Each refresh stores the bar's position and maximum as a pair.
  void Refresh() override {
    seen.emplace_back(form_.ProgressBar1.Position, form_.ProgressBar1.Max);
  }
  std::vector<std::pair<int, int>> seen;

 private:
  const TFormKorvane& form_;
};

// Four Test elements in all: two in "a", one in the validation group, one in "b". Holidays and
// Other add none, so the bar's maximum is 4.
constexpr const char* kTwoGroups =
    "<r><OutputFile name=\"a\"><Test Description=\"A1\" type=\"12\"/>"
    "<Test Description=\"A2\" type=\"12\"/></OutputFile>"
    "<validation><Test Description=\"V\" type=\"12\"/></validation><Holidays/>"
    "<OutputFile name=\"b\"><Test Description=\"B\" type=\"12\"/><Other/></OutputFile></r>";

// Refreshes can repeat a position; the steps collapse repeats and must climb by one from 0 to 4.
TEST_F(ReportRun, ProgressBarStepsOnceForEachTestFromEmptyToFull) {
  ProgressRecorder view(*form);
  form->View = &view;
  UseConfig(kTwoGroups);
  RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
  // Detached before the recorder leaves scope, so the form holds no pointer to it.
  form->View = nullptr;
  ASSERT_FALSE(view.seen.empty());
  EXPECT_EQ(view.seen.front(), std::make_pair(0, 4));
  EXPECT_EQ(view.seen.back(), std::make_pair(4, 4));
  std::vector<int> steps;  // each position the bar reached, once
  for (const auto& [position, max] : view.seen)
    if (steps.empty() || steps.back() != position) steps.push_back(position);
  EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4}));
  // The next run starts from empty again.
  view.seen.clear();
  form->View = &view;
  RunAt(At(2024, 3, 5, 10, 1, 30), At(2024, 3, 5, 10, 0, 30));
  form->View = nullptr;
  // The bar is reset to 0 before the next run's first refresh.
  EXPECT_EQ(view.seen.front().first, 0);
}

TEST_F(ReportRun, TheLastStatusFilePublishedStaysForTheWindowAfterTheRun) {
  UseConfig(kTwoGroups);
  RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
  EXPECT_TRUE(form->ListBoxReturn.Empty());
  // LastPublished holds the bytes of "b", the last group published.
  EXPECT_EQ(form->LastPublished.Text(), Status("b"));
  // A run that publishes nothing leaves the last file shown.
  RunAt(At(2024, 3, 5, 10, 1, 30), At(2024, 3, 5, 10, 0, 30));
  // The second run is a minute later in the same hour and publishes nothing, yet the text stays.
  EXPECT_EQ(form->LastPublished.Text(), Status("b"));
}

TEST_F(ReportRun, DryRunPrintsWhatItWouldPublishAndPassesNothingOn) {
  // kTwoGroups + 3 skips its "<r>", so both forwarding elements are placed inside the same root
  // ahead of the groups.
  UseConfig(std::string("<r><ResultFileViaEmail SMTPSERVER=\"relay\" SMTPPORT=\"25\"/>"
                        "<ResultFileViaWebService/>") +
            (kTwoGroups + 3));
  // A real run first captures the exact bytes the dry run must print; the files are then deleted
  // so Published can detect any new write.
  RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
  const std::string a = Status("a"), b = Status("b");
  ASSERT_TRUE(platform::DeleteFile(bb() + Sep() + "a"));
  ASSERT_TRUE(platform::DeleteFile(bb() + Sep() + "b"));

  int passedOn = 0;
  form->SendResultViaEmail = [&](TFormKorvane&, const std::string&, bool) { ++passedOn; };
  form->SendResultViaWebService = [&](TFormKorvane&, const std::string&) { ++passedOn; };
  form->OnStatusPublished.push_back([&](TFormKorvane&, const TPublishedStatus&) { ++passedOn; });
  std::vector<std::pair<std::string, std::string>> printed;
  form->DryRun = true;
  form->PrintStatusFile = [&](const std::string& path, const std::string& bytes) {
    printed.emplace_back(path, bytes);
    return true;
  };
  // The written-files counter is noted so that the dry run can be shown to leave it unchanged.
  const uint64_t written = form->Figures.StatusFilesWritten;
  log->Lines.clear();
  RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 0, 30));
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_EQ(printed[0], std::make_pair(bb() + Sep() + "a", a));
  EXPECT_EQ(printed[1], std::make_pair(bb() + Sep() + "b", b));
  EXPECT_FALSE(Published("a"));
  EXPECT_FALSE(Published("b"));
  EXPECT_FALSE(Published("a.tmp"));
  EXPECT_EQ(passedOn, 0);
  EXPECT_EQ(form->Figures.StatusFilesWritten, written);
  // No line of the dry run may start with the file-creation message.
  for (const std::string& line : log->Lines) EXPECT_NE(line.rfind("Création du fichier", 0), 0u);
  EXPECT_EQ(form->ReportRunErrors, 0);
  // Output that cannot be written is an error of the run, as a status file
  // that cannot be is.
  form->PrintStatusFile = [](const std::string&, const std::string&) { return false; };
  // With printing failing for both files the run counts two errors; the success line for "b"
  // checked below comes from the earlier dry run, since the log was not cleared.
  RunAt(At(2024, 3, 5, 10, 1, 30), At(2024, 3, 5, 9, 0, 30));
  EXPECT_EQ(form->ReportRunErrors, 2);
  EXPECT_TRUE(
      log->Contains("Impossible d'écrire le fichier " + bb() + Sep() + "a sur la sortie standard"));
  EXPECT_TRUE(log->Contains("Essai: fichier " + bb() + Sep() + "b écrit sur la sortie standard"));
}

}  // namespace
}  // namespace korvane::testkit
