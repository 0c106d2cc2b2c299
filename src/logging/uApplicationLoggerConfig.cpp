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
  // std::string against a C string compares character by character, so equal versions count as at
  // most the limit, and an empty version is at most any limit.
  return version <= limit;
}

// True or False in any case, or a number, whole or not (non-zero is true).
bool BooleanAttribute(pugi::xml_node e, const char* name, bool def) {
  // Only an absent attribute gives def; any present value must pass one of the readings below or
  // raise EConvertError.
  const pugi::xml_attribute a = e.attribute(name);
  if (!a) return def;
  const std::string v = a.value();
  // The words are tried first and without regard to case, so "TRUE" and "false" are accepted.
  if (SameText(v, "True")) return true;
  if (SameText(v, "False")) return false;
  int32_t n = 0;
  if (TryStrToInt(v, n)) return n != 0;  // hexadecimal ($10, 0x10) included
  double x = 0;
  // Reached only when the whole-number reading fails: "0.5" gives true, "0.0" false.
  if (TryStrToFloat(v, x)) return x != 0;
  throw EConvertError("'" + v + "' n'est pas une valeur booléenne correcte");
}

// Must name the same classes MakeLogger builds: ReadLoggerSpec rejects any other class in files up
// to 1.2, while later files reach MakeLogger, whose nullptr makes ReadLogger skip the element.
bool IsKnownLoggerClass(const std::string& cls) {
  return cls == "TMemoryLogger" || cls == "TFileLogger" || cls == "TWindowsEventLogger";
}

// Class names match exactly, letter case included, and every kind of logger gets the same six
// settings from the spec.
std::unique_ptr<TLogger> MakeLogger(const TLoggerSpec& s) {
  if (s.Class == "TMemoryLogger")
    return std::make_unique<TMemoryLogger>(s.NiveauMax, s.LogSpecifique, s.Params, s.InsertTime,
                                           s.Format, s.InsertLevel);
  if (s.Class == "TFileLogger")
    return std::make_unique<TFileLogger>(s.NiveauMax, s.LogSpecifique, s.Params, s.InsertTime,
                                         s.Format, s.InsertLevel);
  if (s.Class == "TWindowsEventLogger")
    return std::make_unique<TWindowsEventLogger>(s.NiveauMax, s.LogSpecifique, s.Params,
                                                 s.InsertTime, s.Format, s.InsertLevel);
  return nullptr;
}

}  // namespace

void TApplicationLogger::LoadConfig(const std::string& FileName) {
  // A load after the first (the retry of a failed one) builds loggers that
  // leave the files the earlier ones set up as they are.
  const TLogFileStartScope starts(fileStarts_);
  try {
    // The file's earlier loggers go before the file is even looked for, so a missing file leaves
    // no configured loggers, while those added by AddLogger stay.
    ClearConfigured();
    const std::string path = GlobalFile().GetAbsoluteFileName(FileName, ApplicationExeDir());
    // A missing file, an empty file or a document without a root element each end the load
    // quietly, and Version then keeps its earlier value.
    if (!platform::FileExists(path)) return;
    pugi::xml_document doc;
    if (LoadXmlFile(path, doc) == XmlLoad::Empty) return;
    const pugi::xml_node root = doc.document_element();
    if (!root) return;
    // Stored before any element is applied because ApplyStation and ReadLogger consult it; a
    // missing Version raises and aborts the load.
    Version = RequiredAttribute(root, "Version");
    const std::string station = StationName(true, true);
    // An empty station name selects no element, so only AllStations can apply.
    const pugi::xml_node own = station.empty() ? pugi::xml_node() : root.child(station.c_str());
    // ApplyStation returns false only when the element has no matching application, no title
    // element and no AllApplications; only then is AllStations tried.
    if (own && ApplyStation(own)) return;
    // The station's own element wins; the two are never combined.
    if (const pugi::xml_node all = root.child("AllStations")) ApplyStation(all);
  } catch (const std::exception& e) {
    // Loggers built before the error are freed so a failed load leaves none half set up; the
    // prefixed message is what LoadAtStart reports.
    ClearConfigured();
    throw Exception("TApplicationLogger : " + std::string(e.what()));
  }
}

std::string TApplicationLogger::ApplicationKey() {
  std::string key = UpperCaseAscii(RemoveExtension(ExtractFileName(ApplicationExeName())));
  const std::string title = ApplicationTitle();
  // Compares the key's first title-length characters without regard to case: with title "Korvane",
  // a key "KORVANE2" becomes "KORVANE".
  if (!title.empty() && SameText(key.substr(0, title.size()), title)) key = UpperCaseAscii(title);
  return key;
}

bool TApplicationLogger::ApplyStation(pugi::xml_node S) {
  const std::string key = ApplicationKey();
  pugi::xml_node chosen;
  // The first Application whose ExeName equals the key wins; the comparison is case-sensitive, so
  // the attribute must be written in capitals.
  for (pugi::xml_node app = S.child("Application"); app && !chosen;
       app = app.next_sibling("Application")) {
    const pugi::xml_attribute exe = app.attribute("ExeName");
    if (exe && key == exe.value()) chosen = app;
  }
  const std::string title = ApplicationTitle();
  // Only files of version 1.1 and below may name the application by an element titled after it.
  if (!chosen && VersionAtMost(Version, "1.1") && !title.empty()) chosen = S.child(title.c_str());
  if (!chosen) chosen = S.child("AllApplications");
  if (!chosen) return false;
  for (pugi::xml_node e = chosen.first_child(); e; e = e.next_sibling())
    if (e.type() == pugi::node_element) ReadLogger(e);  // comments and blanks are no loggers
  return true;
}

TLoggerSpec ReadLoggerSpec(pugi::xml_node E, const std::string& version) {
  TLoggerSpec spec;
  spec.Class = RequiredAttribute(E, "class");
  // Only the low eight bits are kept: 300 becomes 44, and -1 becomes 255.
  spec.NiveauMax = static_cast<uint8_t>(StrToInt(RequiredAttribute(E, "NiveauMax")) & 0xFF);
  spec.LogSpecifique = StrToInt(RequiredAttribute(E, "LogSpecifique"));
  spec.InsertTime = BooleanAttribute(E, "InsertTime", true);
  spec.InsertLevel = BooleanAttribute(E, "InsertNiveauLog", true);
  const pugi::xml_attribute format = E.attribute("FormatDateTime");
  // An absent FormatDateTime takes the default, while a present empty one stays empty.
  spec.Format = format ? format.value() : kDefaultLogDateTimeFormat;

  const std::string& cls = spec.Class;
  // Only the exact version "1.0" reads these attributes, and they enter Params before the child
  // parameters, so a child of the same name follows them.
  if (version == "1.0") {  // the oldest files carried these as attributes
    if (cls == "TFileLogger") spec.Params.Add("FileName=" + RequiredAttribute(E, "FileName"));
    if (cls == "TMemoryLogger") {
      if (const auto a = E.attribute("FileName"))
        spec.Params.Add("FileName=" + std::string(a.value()));
      if (const auto a = E.attribute("MaxLigne"))
        spec.Params.Add("MaxLigne=" + std::string(a.value()));
    }
  }
  for (pugi::xml_node p = E.first_child(); p; p = p.next_sibling()) {
    if (p.type() != pugi::node_element) continue;
    const std::string value = p.text().get();
    // An empty parameter raises rather than giving an empty setting; element names become
    // parameter names as written.
    if (value.empty())
      throw EConvertError("Le paramètre " + std::string(p.name()) + " n'a pas de valeur");
    spec.Params.Add(std::string(p.name()) + "=" + value);
  }
  // Checked after every attribute and parameter, so their errors come first; above 1.2 an unknown
  // class passes here.
  if (!IsKnownLoggerClass(cls) && VersionAtMost(version, "1.2"))
    throw Exception("TApplicationLogger : Configuration inattendue (" + cls + ")");
  return spec;
}

void TApplicationLogger::ReadLogger(pugi::xml_node E) {
  const TLoggerSpec spec = ReadLoggerSpec(E, Version);
  // nullptr: a later kind of logger this program does not know
  if (auto logger = MakeLogger(spec)) AddConfigured(std::move(logger));
}

void CheckLoggerConfig(pugi::xml_node root, const TConfigReport& report) {
  // Turns any exception of one read into a report at the given node, so the check goes on past
  // each error.
  const auto reporting = [&report](pugi::xml_node where, const auto& read) {
    try {
      read();
    } catch (const std::exception& e) {
      report(where, e.what());
    }
  };
  std::string version;
  // A missing Version is reported, and the check goes on with an empty version, which counts as at
  // most every limit.
  reporting(root, [&] { version = RequiredAttribute(root, "Version"); });
  const std::string title = ApplicationTitle();
  // Every station's every application element, not only this station's: the
  // file is deployed as it is to every station.
  for (pugi::xml_node station = root.first_child(); station; station = station.next_sibling()) {
    // Every element child of the root counts as a station, AllStations included.
    if (station.type() != pugi::node_element) continue;
    for (pugi::xml_node app = station.first_child(); app; app = app.next_sibling()) {
      const std::string_view name = app.name();
      // Accepts every application element ApplyStation could choose, all of them rather than the
      // first match.
      const bool isApplication = name == "Application" || name == "AllApplications" ||
                                 (VersionAtMost(version, "1.1") && !title.empty() && name == title);
      if (app.type() != pugi::node_element || !isApplication) continue;
      for (pugi::xml_node e = app.first_child(); e; e = e.next_sibling())
        if (e.type() == pugi::node_element)
          reporting(e, [&] { static_cast<void>(ReadLoggerSpec(e, version)); });
    }
  }
}

}  // namespace korvane
