/*
 * Walks each configuration file with the agent's own readers and collects what they refuse as
 * placed problems. CheckConfigFiles picks a walker by the file's kind and gives it a TFileReport,
 * which turns each thrown error or found fault into a problem in the shared vector, placed by the
 * element's offset once LoadPlaced has set the placed text. One TCheckState spans all the files,
 * so a pre-test produced in one file satisfies a use in another; unmatched uses are added after
 * every file is walked. The problems are then stable-sorted by file order, line and column, and
 * RunConfigCheck prints them and returns 0 or 1.
 */
#include "app/ConfigCheck.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <set>
#include <string_view>
#include <tuple>

#include "app/Startup.h"
#include "base/Convert.h"
#include "base/DateTime.h"
#include "base/Win1252.h"
#include "checks/CheckHelpers.h"
#include "checks/CheckRun.h"
#include "checks/CheckTable.h"
#include "config/CheckConfig.h"
#include "config/Scheduling.h"
#include "delivery/BBDelivery.h"
#include "delivery/DeliverySettings.h"
#include "logging/uApplicationLogger.h"
#include "platform/FileSystem.h"
#include "platform/SystemText.h"
#include "support/Application.h"
#include "support/Global_File.h"
#include "support/IniFile.h"

namespace korvane {
namespace {

using TRead = std::function<void()>;

// One file's problems, placed in its text.
class TFileReport {
 public:
  // out_ is held by reference, so the vector given must outlive the report; CheckConfigFiles keeps
  // its vector for the whole loop.
  TFileReport(std::string file, std::vector<TConfigProblem>& out)
      : file_(std::move(file)), out_(out) {}

  void At(TTextPlace place, const std::string& message) { out_.push_back({file_, place, message}); }
  void At(pugi::xml_node node, const std::string& message) { At(Place(node), message); }
  // Runs one of the agent's own readers: what it would raise is the problem,
  // after the name of the setting read when one is given.
  void Reading(pugi::xml_node node, const TRead& read, const char* setting = nullptr) {
    // Only std::exception and its subclasses become problems here; a reader that finds a fault
    // without throwing adds its own problem through At, as the type check in CheckTypeAndInterval
    // does.
    try {
      read();
    } catch (const std::exception& e) {
      At(node, setting == nullptr ? std::string(e.what()) : setting + std::string(": ") + e.what());
    }
  }
  // Until this is called, which happens only after a successful LoadPlaced, Place gives the
  // default place for every node; the pointer must stay valid while nodes are placed, and each
  // caller keeps its text alive for its whole walk.
  void SetText(const TXmlPlacedText* text) { text_ = text; }
  const std::string& File() const { return file_; }

  // Where an element opens (its "<"). One whose name was not ASCII has no
  // place of its own: its parent's.
  TTextPlace Place(pugi::xml_node node) const {
    // offset_debug is the offset of the element's name, so name - 1 is its "<": an element written
    // at byte 10 has its name at 11 and is placed at byte 10. A null node or no text gives the
    // default place.
    for (; node && text_ != nullptr; node = node.parent())
      if (const ptrdiff_t name = node.offset_debug(); name > 0) return text_->PlaceOf(name - 1);
    return TTextPlace();
  }

 private:
  std::string file_;
  std::vector<TConfigProblem>& out_;
  const TXmlPlacedText* text_ = nullptr;
};

// A pre-test a test waits for, to be found among the names some test produces.
struct TPreTestUse {
  std::string File;
  TTextPlace At;
  std::string Name;
};

// Filled by every file of one CheckConfigFiles call and compared only once all of them are walked.
struct TCheckState {
  std::set<std::string> produced;  // upper-cased: the list compares without case
  std::vector<TPreTestUse> used;
};

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// An absent attribute is fine; only one that is present and unreadable is reported, as a notice
// rather than a thrown error.
void CheckTime(TFileReport& report, pugi::xml_node element, const char* attribute) {
  const pugi::xml_attribute a = element.attribute(attribute);
  TDateTime t;
  if (a && !TryStrToTime(a.value(), t))
    report.At(element, std::string("Heure illisible dans ") + attribute + ": " + Quoted(a.value()) +
                           " (la fenêtre du groupe s'applique)");
}

// A missing limit element is not a problem; only text that does not read as a whole number is.
void CheckLimit(TFileReport& report, pugi::xml_node test, const char* name) {
  const pugi::xml_node limit = test.child(name);
  int32_t value = 0;
  if (limit && !TryStrToInt(limit.text().get(), value))
    report.At(limit, std::string(name) + " n'est pas un nombre entier: " +
                         Quoted(limit.text().get()) + " (les deux seuils valent alors 0)");
}

// The group's schedule, as the report run reads it before its tests.
void CheckGroup(TFileReport& report, pugi::xml_node group) {
  // The defaults make a missing attribute pass; an unreadable one throws from StrToTime and is
  // reported with the attribute's name before the reader's message.
  report.Reading(
      group,
      [&] { static_cast<void>(StrToTime(AttributeOrDefault(group, "runstart", "00:00:00"))); },
      "runstart");
  report.Reading(
      group,
      [&] { static_cast<void>(StrToTime(AttributeOrDefault(group, "runstop", "23:59:59"))); },
      "runstop");
}

// What the type's check reads from the test, said where it is read: at the
// element, or at the test when the element is missing.
void CheckElements(TFileReport& report, pugi::xml_node test, const CheckEntry& check) {
  for (const TElementRule& rule : check.Elements) {
    const pugi::xml_node element = test.child(rule.Element);
    // A missing element's message names it; a number's says only the text.
    const char* setting = rule.Kind == TElementRule::TKind::Required ? nullptr
                          : rule.Attribute != nullptr                ? rule.Attribute
                                                                     : rule.Element;
    // Placed at the element when it is there, else at the test; a required element that is missing
    // gets the reader's message with no name before it, while an attribute or a number is prefixed
    // by its name.
    report.Reading(
        element ? element : test, [&] { ReadElement(test, rule); }, setting);
  }
}

// What selects the check and how often it runs, as the test step reads them.
void CheckTypeAndInterval(TFileReport& report, pugi::xml_node test) {
  report.Reading(test, [&] { static_cast<void>(RequiredAttribute(test, "Description")); });
  // A non-numeric type throws, reported after "type"; a number with no entry in the check table is
  // reported directly and its elements are not checked.
  if (const pugi::xml_attribute type = test.attribute("type"))
    report.Reading(
        test,
        [&] {
          const CheckEntry* check = FindCheck(StrToInt(type.value()));
          if (check == nullptr)
            report.At(test, "Type de test inconnu de cette version: " +
                                std::to_string(StrToInt(type.value())));
          else
            CheckElements(report, test, *check);
        },
        "type");
  else
    report.Reading(test, [&] { static_cast<void>(RequiredAttribute(test, "type")); });
  // The default "5" lets an absent runeach pass; "0" gets the message, and text that is not a
  // number throws and is reported after "runeach".
  const std::string runEach = AttributeOrDefault(test, "runeach", "5");
  report.Reading(
      test,
      [&] {
        if (StrToInt(runEach) < 1)
          report.At(test, "runeach doit valoir au moins 1: " + Quoted(runEach));
      },
      "runeach");
}

// The test's schedule, as the scheduling rules read it.
void CheckSchedule(TFileReport& report, pugi::xml_node group, pugi::xml_node test) {
  // A setting of the test, else its group's: a group's bad value is said at
  // each test it fails.
  const auto inherited = [&](const char* name, const char* def) {
    // The test's value wins, then the group's, then def: with rundays="1-5" on the group and none
    // on the test, "1-5" is checked and reported at the test.
    return AttributeOrDefault(test, name, AttributeOrDefault(group, name, def));
  };
  report.Reading(
      test, [&] { CheckDayRange(inherited("rundays", "1-7")); }, "rundays");
  report.Reading(
      test,
      [&] {
        // Absent at both levels gives an empty string, which is not parsed.
        if (const std::string runAt = inherited("runat", ""); !runAt.empty())
          static_cast<void>(StrToTime(runAt));
      },
      "runat");
  CheckTime(report, test, "runstart");
  CheckTime(report, test, "runstop");
  // An absent or empty WaitUntil is not checked.
  const std::string wait = AttributeOrDefault(test, "WaitUntil", "");
  TDateTime until;
  if (!wait.empty() && !TryStrToDateTime(wait, until))
    report.At(test, "Date illisible dans WaitUntil: " + Quoted(wait) + " (le test n'attend pas)");
}

// Problems at the same place keep the order they are added in here, since the final sort is
// stable.
void CheckTest(TFileReport& report, pugi::xml_node group, pugi::xml_node test, TCheckState& state) {
  CheckTypeAndInterval(report, test);
  CheckSchedule(report, group, test);
  CheckLimit(report, test, "LimitYellow");
  CheckLimit(report, test, "LimitRed");
  // Stored upper-cased; the uses keep their written case and are upper-cased only when compared
  // after the walk.
  if (const pugi::xml_attribute produced = test.attribute("ResultatPourValidation"))
    state.produced.insert(UpperCase(produced.value()));
  // Each name in the list is recorded, all of them placed at the CheckTestValidation element.
  if (const pugi::xml_node validation = test.child("CheckTestValidation"))
    for (const std::string& name : SplitPreTestNames(validation.text().get()))
      state.used.push_back({report.File(), report.Place(validation), name});
}

void CheckHolidays(TFileReport& report, pugi::xml_node holidays) {
  for (pugi::xml_node day = holidays.first_child(); day; day = day.next_sibling()) {
    // Comments and text between the days are skipped.
    if (day.type() != pugi::node_element) continue;
    report.Reading(day, [&] {
      const std::string date = RequiredAttribute(day, "date");
      static_cast<void>(RequiredAttribute(day, "name"));
      // Compared as text with today's date written so: any other form never matches.
      TDateTime d;
      // The date must read and also be written back to exactly the same text, so a form that
      // parses but is written differently is refused.
      if (!TryStrToDateTime(date, d) || DateToStr(d) != date)
        report.At(day, "Date de jour férié illisible: " + Quoted(date) + " (attendu aaaa-mm-jj)");
    });
  }
}

// Reads an XML file with places; false (said) when there is nothing to walk.
bool LoadPlaced(TFileReport& report, pugi::xml_document& doc, TXmlPlacedText& text) {
  // Four ways out: an unreadable file, an empty document (false with no problem said), a thrown
  // error, or a parser refusal at its own place.
  std::string bytes;
  if (!platform::ReadFile(report.File(), bytes)) {
    report.At(TTextPlace(), "Fichier introuvable ou illisible");
    return false;
  }
  std::optional<TXmlRefusal> refusal;
  try {
    if (LoadXmlTextPlaced(bytes, doc, text, refusal) == XmlLoad::Empty) return false;
  } catch (const std::exception& e) {
    report.At(TTextPlace(), e.what());
    return false;
  }
  if (refusal) {
    report.At(refusal->At, "Document XML incorrect (" + refusal->Reason + ")");
    return false;
  }
  report.SetText(&text);
  return true;
}

// A check configuration, walked as the report run walks it.
void CheckCheckFile(TFileReport& report, TCheckState& state) {
  pugi::xml_document doc;
  TXmlPlacedText text;
  if (!LoadPlaced(report, doc, text)) return;
  // An OutputFile also has its name checked; OutputFile and validation groups both have their
  // schedule and every Test walked. Element kinds other than the four named are not checked.
  for (pugi::xml_node child = doc.document_element().first_child(); child;
       child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view kind = child.name();
    if (kind == "OutputFile")
      report.Reading(child, [&] { CheckStatusFileName(RequiredAttribute(child, "name")); });
    if (kind == "OutputFile" || kind == "validation") {
      CheckGroup(report, child);
      for (pugi::xml_node test = child.child("Test"); test; test = test.next_sibling("Test"))
        CheckTest(report, child, test, state);
    } else if (kind == "Holidays") {
      CheckHolidays(report, child);
    } else if (kind == "ResultFileViaEmail") {
      report.Reading(child, [&] { static_cast<void>(RequiredAttribute(child, "SMTPSERVER")); });
      // A present SMTPPORT must read as a number; an absent one is reported as a missing required
      // attribute.
      if (const pugi::xml_attribute port = child.attribute("SMTPPORT"))
        report.Reading(
            child, [&] { static_cast<void>(StrToInt(port.value())); }, "SMTPPORT");
      else
        report.Reading(child, [&] { static_cast<void>(RequiredAttribute(child, "SMTPPORT")); });
    }
  }
}

void CheckLoggerFile(TFileReport& report) {
  pugi::xml_document doc;
  TXmlPlacedText text;
  if (!LoadPlaced(report, doc, text)) return;
  // The logger checker reports through this callback, so its problems are placed like the others.
  CheckLoggerConfig(doc.document_element(),
                    [&report](pugi::xml_node where, const std::string& m) { report.At(where, m); });
}

// The line of a key of the settings file, for the problems of its value.
TTextPlace KeyPlace(const std::string& bytes, const std::string& key) {
  // Lines are counted at each '\n', so the result is the default place moved down one line for
  // every line before the first one whose text before '=' matches the key, trimmed and in any
  // case, in any section. A '\r' at a line's end does not matter, since only the key side is
  // compared.
  TTextPlace place;
  for (size_t start = 0; start < bytes.size(); ++place.Line) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string_view line(bytes.data() + start, end - start);
    const size_t eq = line.find('=');
    if (eq != std::string_view::npos && SameText(TrimSpaces(line.substr(0, eq)), key)) return place;
    start = end + 1;
  }
  return TTextPlace();
}

// The settings file, read by the readers of the start-up.
void CheckSettingsFile(TFileReport& report) {
  std::string bytes;
  if (!platform::ReadFile(report.File(), bytes)) {
    report.At(TTextPlace(), "Fichier introuvable ou illisible");
    return;
  }
  const TIniFile ini(report.File());
  // Problems of the whole file are said at its start.
  const pugi::xml_node wholeFile;
  report.Reading(wholeFile, [&] {
    for (const char* key : {"host", "dir", "webproxy"})
      static_cast<void>(ini.ReadString("Config", key, ""));
  });
  report.Reading(wholeFile, [&] {
    TCheckRun run;  // the families' settings, read as start-up reads them
    ReadCheckSettings(run, ini);
  });
  report.Reading(wholeFile, [&] {
    TDeliverySettings delivery = ReadDeliverySettings(ini);
    // A refusal whose text names ResultMailFrom is placed on that key; every other is placed on
    // ResultMailTo.
    for (const std::string& refusal : CheckResultMailAddresses(delivery).Refusals) {
      const char* key =
          refusal.find("ResultMailFrom") != std::string::npos ? "ResultMailFrom" : "ResultMailTo";
      report.At(KeyPlace(bytes, key), refusal);
    }
    // Failing with an empty fault means no server is named, which is not a problem.
    if (std::string fault; !ParseBBServer(delivery.BBServer, fault) && !fault.empty())
      report.At(KeyPlace(bytes, "BBServer"), BBServerRefusal(delivery.BBServer, fault));
  });
}

// A file that cannot be read is not a placeholder; the match is on the exact bytes.
bool IsPlaceholder(const std::string& path) {
  std::string bytes;
  return platform::ReadFile(path, bytes) && bytes == kPlaceholderText;
}

}  // namespace

std::string ProblemLine(const TConfigProblem& p) {
  return p.File + ":" + std::to_string(p.At.Line) + ":" + std::to_string(p.At.Column) + ": " +
         p.Message;
}

// The order added here is the order CheckConfigFiles ranks problems by: settings, loggers, shared,
// then station.
std::vector<std::string> DefaultConfigFiles(std::vector<TConfigProblem>& problems) {
  const std::string dir = ApplicationExeDir();
  std::vector<std::string> files;
  const auto addIfThere = [&files](const std::string& path) {
    if (platform::FileExists(path)) files.push_back(path);
  };
  addIfThere(SettingsFileName());
  addIfThere(GlobalFile().GetAbsoluteFileName(kAppLoggerConfigFile, dir));
  const std::string shared = dir + kSharedConfigFile;
  if (!IsPlaceholder(shared)) addIfThere(shared);
  std::string station;
  // When the station's name cannot be worked out, the problem is said against the settings file
  // and the station's file is left out of the list.
  try {
    station = StationConfigFileName();
  } catch (const std::exception& e) {
    problems.push_back({SettingsFileName(), TTextPlace(), e.what()});
    return files;
  }
  // The initial file stands in for a missing station file; when both are missing, the problem
  // carries the station's name.
  if (platform::FileExists(station))
    files.push_back(station);
  else if (platform::FileExists(dir + kInitialConfigFile))
    files.push_back(dir + kInitialConfigFile);
  else
    problems.push_back(
        {station, TTextPlace(),
         std::string("Fichier absent, et pas de ") + kInitialConfigFile + " pour en tenir lieu"});
  return files;
}

std::vector<TConfigProblem> CheckConfigFiles(const std::vector<std::string>& files) {
  std::vector<TConfigProblem> problems;
  TCheckState state;
  for (const std::string& file : files) {
    TFileReport report(file, problems);
    // The kind comes from the name alone: only the file name, in any case, is compared for the
    // loggers' file.
    if (EndsText(file, ".ini"))
      CheckSettingsFile(report);
    else if (SameText(ExtractFileName(file), "AppLogger.xml"))
      CheckLoggerFile(report);
    else
      CheckCheckFile(report, state);
  }
  // Run after the loop so that a name produced in a later file still counts.
  for (const TPreTestUse& use : state.used)
    if (state.produced.count(UpperCase(use.Name)) == 0)
      problems.push_back({use.File, use.At,
                          "Pré-test " + use.Name +
                              " produit par aucun test (aucun ResultatPourValidation de ce nom)"});
  // In the order of the files given, then of their lines.
  const auto rank = [&files](const TConfigProblem& p) {
    // The index of the first listed file with that name, so a file given twice ranks at its first
    // place.
    return std::make_tuple(std::find(files.begin(), files.end(), p.File) - files.begin(), p.At.Line,
                           p.At.Column);
  };
  std::stable_sort(
      problems.begin(), problems.end(),
      [&](const TConfigProblem& a, const TConfigProblem& b) { return rank(a) < rank(b); });
  return problems;
}

int RunConfigCheck(const std::vector<std::string>& files) {
  std::vector<TConfigProblem> problems;
  // Problems from choosing the default files come first and are not sorted with the files'
  // problems.
  const std::vector<std::string> chosen = files.empty() ? DefaultConfigFiles(problems) : files;
  for (TConfigProblem& p : CheckConfigFiles(chosen)) problems.push_back(std::move(p));
  for (const TConfigProblem& p : problems)
    std::printf("%s\n", platform::ToSystemCodePage(ProblemLine(p)).c_str());
  std::fflush(stdout);
  return problems.empty() ? 0 : 1;
}

}  // namespace korvane
