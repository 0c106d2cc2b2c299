// Runs the agent's own directory checks once on a directory, for timing the whole
// process against the shell tools that give the same figure:
//   bench_dirscan count DIR MASK   type 10: number of matching files
//   bench_dirscan size DIR MASK    type 20: total size of matching files in KO
// The measured value is printed alone on stdout so the caller can compare it.
#include <cstdio>
#include <pugixml.hpp>
#include <string>

#include "checks/CheckRun.h"
#include "checks/files/FileChecks.h"
#include "platform/FileSystem.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: bench_dirscan count|size DIR MASK\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Usage();
  const std::string mode = argv[1];
  if (mode != "count" && mode != "size") return Usage();

  // The same Test element a configuration would hold; the figure comes back
  // through the performance entry, as the status file would carry it.
  pugi::xml_document doc;
  pugi::xml_node test = doc.append_child("Test");
  test.append_attribute("Description") = "dirscan";
  test.append_attribute("type") = mode == "count" ? "10" : "20";
  test.append_attribute("PerfData") = "dirscan.val";
  test.append_child("Path").text() = (std::string(argv[2]) + "/" + argv[3]).c_str();

  korvane::TCheckRun form;
  form.PreTestPassed = true;
  std::string result;
  if (mode == "count")
    korvane::fCheck_Nb_Files_Folder(form, test, "", result);
  else
    korvane::fCheck_File_Size(form, test, "", result);

  const std::string value = form.ListBoxPerfData.Value("dirscan.val");
  if (value.empty()) {
    std::fprintf(stderr, "bench_dirscan: no value measured: %s\n", result.c_str());
    return 1;
  }
  std::printf("%s\n", value.c_str());
  return 0;
}
