#include "config/CheckConfig.h"

#include "config/RunState.h"

namespace korvane {

std::string AttributeOrDefault(pugi::xml_node element, const char* name, const std::string& def) {
  const pugi::xml_attribute a = element.attribute(name);
  return a ? std::string(a.value()) : def;
}

std::string ChildText(pugi::xml_node element, const char* name) {
  return element.child(name).text().get();
}

void ReadHolidays(TRunState& run, pugi::xml_node holidays) {
  for (pugi::xml_node day = holidays.first_child(); day; day = day.next_sibling()) {
    if (day.type() != pugi::node_element) continue;
    const std::string date = RequiredAttribute(day, "date");
    run.Holidays.Add(date + "=" + RequiredAttribute(day, "name"));
  }
}

}  // namespace korvane
