// The report run: walks one check configuration file, runs its groups and
// publishes one Big Brother status file per output.
#include <string>
#include <string_view>

#include "app/Korvane01.h"
#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/PeerText.h"
#include "base/Win1252.h"
#include "config/CheckConfig.h"
#include "delivery/BBMessages.h"
#include "delivery/ResultForwarding.h"
#include "logging/uApplicationLogger.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "support/Application.h"
#include "support/XmlFile.h"

namespace korvane {
namespace {

constexpr int kPublishBucketMinutes = 25;
constexpr const char* kSeparator = "---------------------------";

// The tests a report run will go through: those of the output and validation
// groups, which step the progress bar one by one.
int CountGroupTests(pugi::xml_node root) {
  int count = 0;
  for (pugi::xml_node group = root.first_child(); group; group = group.next_sibling()) {
    const std::string_view kind = group.name();
    if (kind != "OutputFile" && kind != "validation") continue;
    for (pugi::xml_node test = group.first_child(); test; test = test.next_sibling())
      if (test.type() == pugi::node_element && std::string_view(test.name()) == "Test") ++count;
  }
  return count;
}

// Keeps a second report run from starting inside a running one.
class RunGuard {
 public:
  explicit RunGuard(int& depth) : depth_(depth) { ++depth_; }
  ~RunGuard() { --depth_; }

 private:
  int& depth_;
};

}  // namespace

std::string StatusColour(const TStringList& lines) {
  std::string colour = "green";
  for (const std::string& line : lines.Items()) {
    if (line.find("&red") != std::string::npos) return "red";
    if (line.find("&yellow") != std::string::npos) colour = "yellow";
  }
  return colour;
}

void TFormKorvane::ReadEmailSettings(pugi::xml_node element) {
  const std::string host = RequiredAttribute(element, "SMTPSERVER");
  const int port = StrToInt(RequiredAttribute(element, "SMTPPORT"));
  SMTPSendResult.Host = host;
  SMTPSendResult.Port = port;
}

bool TFormKorvane::RunTestGroup(pugi::xml_node group) {
  RunStart = StrToTime(AttributeOrDefault(group, "runstart", "00:00:00"));
  RunStop = StrToTime(AttributeOrDefault(group, "runstop", "23:59:59"));
  RunDays = AttributeOrDefault(group, "rundays", "1-7");
  RunHolidays = AttributeOrDefault(group, "runholidays", "false");
  RunAt = AttributeOrDefault(group, "runat", "");
  bool ran = false;
  for (pugi::xml_node child = group.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || std::string_view(child.name()) != "Test") continue;
    if (FaireTest(child)) ran = true;
    ProgressBar1.StepIt();
    RefreshView();
  }
  return ran;
}

void TFormKorvane::PublishStatusFile(const std::string& name) {
  const std::string host = EditBB_Host.Text;
  const std::string colour = StatusColour(ListBoxReturn);
  const TDateTime now = platform::Now();
  ListBoxReturn.Insert(0, host + ":" + colour + " " + DateTimeToStr(now));
  ListBoxReturn.Add(kSeparator);
  ListBoxReturn.Add("Application: " + ApplicationExeName() + " " + VersionText());
  const TPublishedStatus published{name, colour, now, ListBoxReturn, ListBoxPerfData};
  if (!ListBoxPerfData.Empty())
    AppendPerfDataBlock(ListBoxReturn, ListBoxPerfData, host, name, colour);
  LastPublished = ListBoxReturn;
  RefreshView();

  CheckStatusFileName(name);
  // Without a directory the file would land at the root of the file system.
  if (EditBB_ExternalPath.Text.empty())
    throw EInOutError("Répertoire externe (BB External Path) non renseigné: fichier " + name +
                      " non écrit");
  const std::string path = EditBB_ExternalPath.Text + platform::kPathDelim + name;
  if (DryRun) {
    Log("Essai: fichier " + path + " écrit sur la sortie standard", LogLevel::Trace);
    if (PrintStatusFile && !PrintStatusFile(path, ListBoxReturn.Text())) {
      ++ReportRunErrors;
      Log("Impossible d'écrire le fichier " + path + " sur la sortie standard", LogLevel::Error);
    }
    return;
  }
  const std::string tmp = path + kStatusTemporarySuffix;
  Log("Création du fichier " + tmp, LogLevel::Trace);
  // Others may write to the external directory: whatever they left at the
  // temporary name is removed, never written through (a link, another file).
  platform::WriteNewFile(tmp, ListBoxReturn.Text());
  // One atomic step: the previous status file stays readable until the new one
  // takes its place. A failure leaves name.tmp for the next run to replace; it
  // is an error of the run, but the walk goes on with the next element.
  if (const platform::Outcome replaced = platform::ReplaceFile(tmp, path); !replaced) {
    ++ReportRunErrors;
    Log("Impossible de renommer le fichier " + tmp + " en " + path + ": " + replaced.Reason(),
        LogLevel::Error);
    return;  // what stands at the name is not this run's file: nothing to hand on
  }
  ++Figures.StatusFilesWritten;
  for (const auto& hook : OnStatusPublished) hook(*this, published);

  TForwardByEmail byEmail;
  if (cbResultEmail.Checked && SendResultViaEmail)
    byEmail = [this](const std::string& p, bool keepFile) {
      SendResultViaEmail(*this, p, keepFile);
    };
  TForwardToService toService;
  if (cbResultWebService.Checked && SendResultViaWebService)
    toService = [this](const std::string& p) { SendResultViaWebService(*this, p); };
  ForwardStatusFile(path, byEmail, toService);
}

void TFormKorvane::bGoClick() {
  if (RunInProgress()) return;
  RunGuard guard(runDepth_);
  try {
    ListBoxReturn.Clear();
    pugi::xml_document doc;
    if (LoadXmlFile(ConfigFileName, doc) == XmlLoad::Empty) return;
    // The bar goes from empty to full over the tests of this file.
    ProgressBar1.Max = CountGroupTests(doc.document_element());
    ProgressBar1.Step = 1;
    ProgressBar1.Position = 0;
    RefreshView();
    for (pugi::xml_node child = doc.document_element().first_child(); child;
         child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      const std::string_view kind = child.name();
      if (kind == "OutputFile") {
        ListBoxPerfData.Clear();
        const std::string name = RequiredAttribute(child, "name");
        const bool ran = RunTestGroup(child);
        const bool newBucket = MinuteOfDay(RunTime) / kPublishBucketMinutes !=
                               MinuteOfDay(PreviousRunTime) / kPublishBucketMinutes;
        if (ran || newBucket) PublishStatusFile(name);
        ListBoxReturn.Clear();
      } else if (kind == "Holidays") {
        ReadHolidays(*this, child);
      } else if (kind == "validation") {
        RunTestGroup(child);
        ListBoxReturn.Clear();
      } else if (kind == "ResultFileViaEmail") {
        ReadEmailSettings(child);
        cbResultEmail.Checked = true;
      } else if (kind == "ResultFileViaWebService") {
        cbResultWebService.Checked = true;
      }
      RefreshView();
    }
  } catch (const std::exception& e) {
    ++ReportRunErrors;
    Log(std::string("Erreur sur bGo.Click:") + e.what(), LogLevel::Error);
  }
  RefreshView();
}

}  // namespace korvane
