// Fuzz target of the reader of the logger configuration (AppLogger.xml): the
// input is the file's bytes, loaded as the agent loads it (any encoding it
// declares or carries, refused when not well-formed) and checked whole as the
// configuration check does, every logger element of every station and
// application read as a load reads it. The load for the check, which keeps the
// places, agrees with the plain load on which documents are well-formed and
// on their trees; the check reports the same problems at the same elements on
// a second run. Anything else (an exception other than the refusal of the
// text, a memory error, undefined behaviour, a long run, a large allocation)
// is a finding. Built and run by tests/fuzz/run.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "logging/uApplicationLogger.h"
#include "support/XmlFile.h"

namespace {

using Reports = std::vector<std::pair<ptrdiff_t, std::string>>;

Reports Check(const pugi::xml_node root) {
  Reports reports;
  korvane::CheckLoggerConfig(root, [&](pugi::xml_node where, const std::string& message) {
    reports.emplace_back(where.offset_debug(), message);
  });
  return reports;
}

std::string Tree(const pugi::xml_document& doc) {
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  pugi::xml_document doc;
  std::optional<korvane::XmlLoad> loaded;
  try {
    loaded = korvane::LoadXmlText(bytes, doc, "AppLogger.xml");
  } catch (const korvane::EXMLDocError&) {
  }

  pugi::xml_document placedDoc;
  korvane::TXmlPlacedText text;
  std::optional<korvane::TXmlRefusal> refusal;
  std::optional<korvane::XmlLoad> placed;
  try {
    placed = korvane::LoadXmlTextPlaced(bytes, placedDoc, text, refusal);
  } catch (const korvane::EXMLDocError&) {
  }
  if (placed && refusal) placed.reset();
  if (loaded != placed) std::abort();
  if (!loaded || *loaded == korvane::XmlLoad::Empty) return 0;
  if (Tree(doc) != Tree(placedDoc)) std::abort();

  const pugi::xml_node root = doc.document_element();
  if (!root) return 0;
  if (Check(root) != Check(root)) std::abort();
  return 0;
}
