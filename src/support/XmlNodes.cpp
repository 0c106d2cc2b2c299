/*
 * Reads a required attribute, throwing EAttributeMissing whose French message names the attribute
 * and its element.
 */
#include "support/XmlNodes.h"

#include "base/Exceptions.h"

namespace korvane {

std::string RequiredAttribute(pugi::xml_node element, const char* name) {
  const pugi::xml_attribute a = element.attribute(name);
  if (!a)
    throw EAttributeMissing("Attribut " + std::string(name) + " absent de l'élément " +
                            element.name());
  return a.value();
}

}  // namespace korvane
