#include "delivery/ConfigSync.h"

#include <cstdio>
#include <exception>
#include <pugixml.hpp>
#include <string>

#include "base/Exceptions.h"
#include "logging/uApplicationLogger.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "support/Application.h"
#include "support/XmlFile.h"

namespace korvane {
namespace {

constexpr int kSlotMinutes = 10;
// The start-up value of PreviousRunTime: its time of day is 00:00.
constexpr TDateTime kPreviousRunSentinel{-1.0};
// Beside the file, for the new content until it takes the file's place.
constexpr const char* kDownloadSuffix = ".tmp";

// The service knows a file by its bare name.
std::string BareName(const std::string& path) {
  return ExtractFileName(path);
}

// The first day that every file system of a station can give a file: the
// two-second date form is the FAT one, which starts then (others start in
// 1601 or 1901). A file given an earlier date would carry another one, and
// every later comparison would find the two copies apart.
constexpr TDateTime kFirstFileDate{29221.0};  // 1980-01-01
// How far the service's date may lie ahead of the station's clock: the two
// keep local times, possibly of different zones. A copy dated further ahead
// would stay newer than every correction of it for years.
constexpr double kMostDaysAhead = 1.0;

// The service's date for its copy of `name`, refused with ESOAPResponseError
// when it is before kFirstFileDate or more than kMostDaysAhead after the
// station's clock. The day count is compared as it is, before anything turns
// it into a date.
TDateTime ServiceDate(double days, const std::string& name) {
  const auto shown = [days] {
    if (InDateTimeRange(TDateTime(days))) return DateTimeToStr(TDateTime(days));
    char text[32];
    std::snprintf(text, sizeof text, "%g", days);
    return std::string(text);
  };
  const std::string refused = "Date du service refusée pour " + name + " : ";
  if (!(days >= kFirstFileDate.Value))
    throw ESOAPResponseError(refused + shown() + ", antérieure au " + DateToStr(kFirstFileDate));
  const TDateTime now = platform::Now();
  if (days > now.Value + kMostDaysAhead)
    throw ESOAPResponseError(refused + shown() + ", plus d'un jour après l'horloge du poste (" +
                             DateTimeToStr(now) + ")");
  return TDateTime(days);
}

// The date of the service's copy is given to the local file in the file
// system's form, so that the next comparison finds both equal. A file that
// cannot be dated keeps its date: the next slot compares again.
void TakeServiceDate(const std::string& path, TDateTime serviceDate) {
  (void)platform::SetFileDate(path, FileSystemDateForm(serviceDate));
}

// A configuration the report run could not read is no replacement for the
// one it reads today.
void RefuseUnreadable(const std::string& bytes, const std::string& name) {
  pugi::xml_document doc;
  if (LoadXmlText(bytes, doc, name) == XmlLoad::Empty)
    throw EXMLDocError("Fichier de configuration reçu vide: " + name);
}

// Writes the new content under a temporary name and renames it over the file
// in one step: the file is either the old one or the whole new one.
void ReplaceContent(const std::string& path, const std::string& bytes) {
  const std::string tmp = path + kDownloadSuffix;
  platform::WriteNewFile(tmp, bytes);
  if (const platform::Outcome replaced = platform::ReplaceFile(tmp, path); !replaced) {
    (void)platform::DeleteFile(tmp);
    throw EInOutError("Impossible de renommer le fichier " + tmp + " en " + path + ": " +
                      replaced.Reason());
  }
}

}  // namespace

TDateTime FileSystemDateForm(TDateTime localTime) {
  DateParts p = DecodeDateTime(localTime);
  p.Second -= p.Second % 2;
  p.MSec = 0;
  return EncodeDateTime(p);
}

bool NewSyncSlot(TDateTime runTime, TDateTime previousRunTime) {
  return MinuteOfDay(runTime) / kSlotMinutes != MinuteOfDay(previousRunTime) / kSlotMinutes;
}

std::optional<TDateTime> LocalConfigFileDate(const std::string& path) {
  TDateTime date;
  if (!platform::GetFileDate(path, date)) return std::nullopt;
  return FileSystemDateForm(date);
}

std::unique_ptr<IKorvane_ConfigChecker> ReachService(const TConfigServiceSource& source) {
  std::unique_ptr<IKorvane_ConfigChecker> service = source ? source() : nullptr;
  if (!service) throw Exception(kServiceUnreachable);
  return service;
}

void VerificationFichierConfig(TRunState& state, bool AllowUpload,
                               const TConfigServiceSource& ConfigService) {
  if (!NewSyncSlot(state.RunTime, state.PreviousRunTime)) return;
  const std::string name = BareName(state.ConfigFileName);
  std::string step = "Début";
  try {
    std::unique_ptr<IKorvane_ConfigChecker> service = ConfigService ? ConfigService() : nullptr;
    if (!service) Log(kServiceUnreachable, LogLevel::Warning);

    step = "Avant WebKorvane.isConfigFileAvailable(" + name + ")";
    if (!service) throw Exception(kServiceUnreachable);
    if (!service->isConfigFileAvailable(name)) {
      step = "Avant UploadConfigFile";
      if (AllowUpload) UploadConfigFile(state, ConfigService);
      return;
    }

    step = "Avant Comparaison Dates";
    const std::optional<TDateTime> local = LocalConfigFileDate(state.ConfigFileName);
    const TDateTime remote =
        FileSystemDateForm(ServiceDate(service->GetConfigFileServerDateTimeDouble(name), name));
    if (!local || *local < remote) {
      step = "Avant DownloadConfigFile";
      DownloadConfigFile(state, ConfigService);
      state.LastResults.Clear();
      state.PreviousRunTime = kPreviousRunSentinel;
      return;
    }
    step = "Avant UploadConfigFile";
    if (*local > remote && AllowUpload) UploadConfigFile(state, ConfigService);
  } catch (const ESOAPHTTPException& e) {
    Log(std::string("VerificationFichierConfig(ESOAPHTTPException):") + e.what(),
        LogLevel::Warning);
  } catch (const std::exception& e) {
    Log("Erreur VerificationFichierConfig(" + ErrorKind(e) + ") Etape " + step + ":" + e.what(),
        LogLevel::Error);
  }
}

void DownloadConfigFile(const TRunState& state, const TConfigServiceSource& ConfigService) {
  const std::string& path = state.ConfigFileName;
  if (path.empty()) return;
  const std::string name = BareName(path);
  std::string step = "Avant GetClientConfigFileFromServer";
  try {
    const std::unique_ptr<IKorvane_ConfigChecker> service = ReachService(ConfigService);
    const TSOAPAttachment attachment = service->GetClientConfigFileFromServer(name);

    step = "Avant SaveToFile";
    if (attachment.Absent)
      throw ESOAPResponseError(
          "Réponse du service à GetClientConfigFileFromServer sans pièce "
          "jointe");
    RefuseUnreadable(attachment.Bytes, name);
    ReplaceContent(path, attachment.Bytes);

    step = "Avant GetConfigFileServerDateTimeDouble";
    const TDateTime date = ServiceDate(service->GetConfigFileServerDateTimeDouble(name), name);

    // Opening, dating and closing the file are one call of the file system
    // here; each of the three steps is named as it is reached.
    step = "Avant FileOpen";
    const TDateTime fileDate = FileSystemDateForm(date);
    step = "Avant FileSetDate";
    (void)platform::SetFileDate(path, fileDate);
    step = "Avant CloseHandle";
  } catch (const std::exception& e) {
    Log("Erreur sur l'enregistrement (" + step + ") du fichier de config distant localement: " +
            path + " Erreur(" + ErrorKind(e) + "):" + e.what(),
        LogLevel::Error);
  }
}

void UploadConfigFile(const TRunState& state, const TConfigServiceSource& ConfigService) {
  const std::string& path = state.ConfigFileName;
  if (path.empty()) return;
  const std::string name = BareName(path);
  try {
    TSOAPAttachment attachment;
    if (!platform::ReadFile(path, attachment.Bytes))
      throw EInOutError("Fichier introuvable ou illisible: " + path);
    const std::unique_ptr<IKorvane_ConfigChecker> service = ReachService(ConfigService);
    (void)service->SendClientConfigFileToServer(name, attachment);
    TakeServiceDate(path, ServiceDate(service->GetConfigFileServerDateTimeDouble(name), name));
  } catch (const std::exception& e) {
    Log(std::string("Erreur Exception dans VERIFICATIONFICHIERCONFIG: ") + e.what(),
        LogLevel::Error);
  }
}

}  // namespace korvane
