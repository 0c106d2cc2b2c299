// The file system checks: types 10 (number of files), 15 (age of a file) and
// 20 (total size of files).
#pragma once

#include <pugixml.hpp>
#include <string>

#include "checks/CheckFamily.h"

namespace korvane {

struct TCheckRun;

// The files family: types 10, 15 and 20.
TCheckFamily FileFamily();

void fCheck_Nb_Files_Folder(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                            std::string& Result);
void fCheck_File_Date_Time(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                           std::string& Result);
void fCheck_File_Size(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                      std::string& Result);

}  // namespace korvane
