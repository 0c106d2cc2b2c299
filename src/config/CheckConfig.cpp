/*
 * Small readers for the XML configuration: attribute and child text with defaults, the holiday
 * list loaded into the run state, and the status file name check that keeps a name a plain file
 * name in the external directory.
 */
#include "config/CheckConfig.h"

#include <string_view>

#include "base/Exceptions.h"
#include "base/PeerText.h"
#include "base/Win1252.h"
#include "config/RunState.h"

namespace korvane {
void CheckStatusFileName(const std::string& name) {
  // "." and ".." name directories, and any slash or backslash could reach outside the directory;
  // for example, "..\x" fails here.
  const bool bad = name.empty() || name == "." || name == ".." ||
                   name.find_first_of("/\\") != std::string::npos || HasControlCharacter(name);
  if (bad)
    throw EInOutError("Nom de fichier de statut refusé (il sortirait du répertoire externe): \"" +
                      PeerText(name) + "\"");
  // Names compare without regard to case where the status files are read (Windows).
  if (EndsText(name, kStatusTemporarySuffix))
    throw EInOutError(
        "Nom de fichier de statut refusé (.tmp est réservé au fichier temporaire): \"" +
        PeerText(name) + "\"");
}

std::string AttributeOrDefault(pugi::xml_node element, const char* name, const std::string& def) {
  const pugi::xml_attribute a = element.attribute(name);
  return a ? std::string(a.value()) : def;
}

std::string ChildText(pugi::xml_node element, const char* name) {
  return element.child(name).text().get();
}

void ReadHolidays(TRunState& run, pugi::xml_node holidays) {
  for (pugi::xml_node day = holidays.first_child(); day; day = day.next_sibling()) {
    // Non-element children, such as comments, are skipped.
    if (day.type() != pugi::node_element) continue;
    const std::string date = RequiredAttribute(day, "date");
    run.Holidays.Add(date + "=" + RequiredAttribute(day, "name"));
  }
}

}  // namespace korvane
