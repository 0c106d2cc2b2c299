// The connection parameter names: the table holds every database parameter
// the client library's header defines, with its code, and nothing else.
#include "checks/database/FirebirdParams.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace korvane {
namespace {

// The parameters of the header: the "#define isc_dpb_NAME CODE" lines after
// the version numbers and before the tags used inside a parameter's value.
std::map<std::string, int> HeaderParameters() {
  std::ifstream in(KORVANE_IBASE_HEADER);
  EXPECT_TRUE(in) << KORVANE_IBASE_HEADER;
  const std::regex define(R"(^#define\s+isc_dpb_(\w+)\s+(\d+)\s*(/\*.*)?$)");
  std::map<std::string, int> out;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find("clumplet tags used inside isc_dpb_address_path") != std::string::npos) break;
    std::smatch m;
    if (!std::regex_match(line, m, define)) continue;
    if (m[1] == "version2") {
      inside = true;
      continue;
    }
    if (inside) out[m[1]] = std::stoi(m[2]);
  }
  return out;
}

TEST(DpbNamesTest, EveryParameterOfTheHeaderWithItsCode) {
  const std::map<std::string, int> header = HeaderParameters();
  ASSERT_GT(header.size(), 80u);  // the parse found the list
  std::map<std::string, int> table;
  for (const TDpbName& n : DpbNames()) table[n.Name] = n.Code;
  EXPECT_EQ(table, header);
}

TEST(DpbNamesTest, FoundWithOrWithoutPrefixInAnyCase) {
  struct Case {
    const char* Written;
    const char* Name;  // nullptr: not a parameter
    TDpbKind Kind;
  };
  const Case cases[] = {
      {"lc_ctype", "lc_ctype", TDpbKind::Text},
      {"ISC_DPB_NUM_BUFFERS", "num_buffers", TDpbKind::Number},
      {"Isc_Dpb_NoLinger", "nolinger", TDpbKind::Flag},
      {"clear_map", "clear_map", TDpbKind::Byte},
      {"isc_dpb_", nullptr, TDpbKind::Text},
      {"DatabaseName", nullptr, TDpbKind::Text},
      {"isc_dpb_version1", nullptr, TDpbKind::Text},
      {"address", nullptr, TDpbKind::Text},
      {"isc_dpb_isc_dpb_lc_ctype", nullptr, TDpbKind::Text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Written);
    const TDpbName* found = FindDpbName(c.Written);
    if (c.Name == nullptr) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->Name, c.Name);
    EXPECT_EQ(found->Kind, c.Kind);
  }
}

}  // namespace
}  // namespace korvane
