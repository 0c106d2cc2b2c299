// Reading AppLogger.xml: which loggers this station and this program get.
#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/Win1252.h"
#include "logging/uApplicationLogger.h"
#include "logging/uFileLogger.h"
#include "logging/uMemoryLogger.h"
#include "logging/uWindowsEventLogger.h"
#include "platform/FileSystem.h"
#include "support/Application.h"
#include "support/Global_Computer.h"
#include "support/Global_File.h"
#include "support/XmlFile.h"
#include "support/XmlNodes.h"

namespace korvane {
namespace {

// Versions compare as texts, code by code: "1.10" is below "1.2".
bool VersionAtMost(const std::string& version, const char* limit) {
  return version <= limit;
}

// True or False in any case, or a number, whole or not (non-zero is true).
bool BooleanAttribute(pugi::xml_node e, const char* name, bool def) {
  const pugi::xml_attribute a = e.attribute(name);
  if (!a) return def;
  const std::string v = a.value();
  if (SameText(v, "True")) return true;
  if (SameText(v, "False")) return false;
  int32_t n = 0;
  if (TryStrToInt(v, n)) return n != 0;  // hexadecimal ($10, 0x10) included
  double x = 0;
  if (TryStrToFloat(v, x)) return x != 0;
  throw EConvertError("'" + v + "' n'est pas une valeur booléenne correcte");
}

std::unique_ptr<TLogger> MakeLogger(const std::string& cls, uint8_t niveauMax,
                                    int32_t logSpecifique, const TStringList& params,
                                    bool insertTime, const std::string& format, bool insertLevel) {
  if (cls == "TMemoryLogger")
    return std::make_unique<TMemoryLogger>(niveauMax, logSpecifique, params, insertTime, format,
                                           insertLevel);
  if (cls == "TFileLogger")
    return std::make_unique<TFileLogger>(niveauMax, logSpecifique, params, insertTime, format,
                                         insertLevel);
  if (cls == "TWindowsEventLogger")
    return std::make_unique<TWindowsEventLogger>(niveauMax, logSpecifique, params, insertTime,
                                                 format, insertLevel);
  return nullptr;
}

}  // namespace

void TApplicationLogger::LoadConfig(const std::string& FileName) {
  // A load after the first (the retry of a failed one) builds loggers that
  // leave the files the earlier ones set up as they are.
  const TLogFileStartScope starts(fileStarts_);
  try {
    ClearConfigured();
    const std::string path = GlobalFile().GetAbsoluteFileName(FileName, ApplicationExeDir());
    if (!platform::FileExists(path)) return;
    pugi::xml_document doc;
    if (LoadXmlFile(path, doc) == XmlLoad::Empty) return;
    const pugi::xml_node root = doc.document_element();
    if (!root) return;
    Version = RequiredAttribute(root, "Version");
    const std::string station = StationName(true, true);
    const pugi::xml_node own = station.empty() ? pugi::xml_node() : root.child(station.c_str());
    if (own && ApplyStation(own)) return;
    // The station's own element wins; the two are never combined.
    if (const pugi::xml_node all = root.child("AllStations")) ApplyStation(all);
  } catch (const std::exception& e) {
    ClearConfigured();
    throw Exception("TApplicationLogger : " + std::string(e.what()));
  }
}

std::string TApplicationLogger::ApplicationKey() {
  std::string key = UpperCaseAscii(RemoveExtension(ExtractFileName(ApplicationExeName())));
  const std::string title = ApplicationTitle();
  if (!title.empty() && SameText(key.substr(0, title.size()), title)) key = UpperCaseAscii(title);
  return key;
}

bool TApplicationLogger::ApplyStation(pugi::xml_node S) {
  const std::string key = ApplicationKey();
  pugi::xml_node chosen;
  for (pugi::xml_node app = S.child("Application"); app && !chosen;
       app = app.next_sibling("Application")) {
    const pugi::xml_attribute exe = app.attribute("ExeName");
    if (exe && key == exe.value()) chosen = app;
  }
  const std::string title = ApplicationTitle();
  if (!chosen && VersionAtMost(Version, "1.1") && !title.empty()) chosen = S.child(title.c_str());
  if (!chosen) chosen = S.child("AllApplications");
  if (!chosen) return false;
  for (pugi::xml_node e = chosen.first_child(); e; e = e.next_sibling())
    if (e.type() == pugi::node_element) ReadLogger(e);  // comments and blanks are no loggers
  return true;
}

void TApplicationLogger::ReadLogger(pugi::xml_node E) {
  const std::string cls = RequiredAttribute(E, "class");
  const int32_t niveauMax = StrToInt(RequiredAttribute(E, "NiveauMax"));
  const int32_t logSpecifique = StrToInt(RequiredAttribute(E, "LogSpecifique"));
  const bool insertTime = BooleanAttribute(E, "InsertTime", true);
  const bool insertLevel = BooleanAttribute(E, "InsertNiveauLog", true);
  const pugi::xml_attribute format = E.attribute("FormatDateTime");
  const std::string pattern = format ? format.value() : kDefaultLogDateTimeFormat;

  TStringList params;
  if (Version == "1.0") {  // the oldest files carried these as attributes
    if (cls == "TFileLogger") params.Add("FileName=" + RequiredAttribute(E, "FileName"));
    if (cls == "TMemoryLogger") {
      if (const auto a = E.attribute("FileName")) params.Add("FileName=" + std::string(a.value()));
      if (const auto a = E.attribute("MaxLigne")) params.Add("MaxLigne=" + std::string(a.value()));
    }
  }
  for (pugi::xml_node p = E.first_child(); p; p = p.next_sibling()) {
    if (p.type() != pugi::node_element) continue;
    const std::string value = p.text().get();
    if (value.empty())
      throw EConvertError("Le paramètre " + std::string(p.name()) + " n'a pas de valeur");
    params.Add(std::string(p.name()) + "=" + value);
  }

  auto logger = MakeLogger(cls, static_cast<uint8_t>(niveauMax & 0xFF), logSpecifique, params,
                           insertTime, pattern, insertLevel);
  if (!logger) {
    if (VersionAtMost(Version, "1.2"))
      throw Exception("TApplicationLogger : Configuration inattendue (" + cls + ")");
    return;  // a later kind of logger this program does not know
  }
  AddConfigured(std::move(logger));
}

}  // namespace korvane
