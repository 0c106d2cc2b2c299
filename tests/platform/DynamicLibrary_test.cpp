#include "platform/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fakes/SystemKit.h"
#include "fakes/TestKit.h"
#include "platform/FileSystem.h"

namespace korvane::platform {
namespace {

// The C maths library is on every system the agent runs on.
const std::string kLibm = testkit::SystemMathLibrary();

TEST(DynamicLibraryTest, OpensByNameAndFindsAFunction) {
  DynamicLibrary lib(kLibm);
  ASSERT_TRUE(lib.IsOpen()) << lib.Error();
  auto* cosine = lib.Function<double(double)>("cos");
  ASSERT_NE(cosine, nullptr) << lib.Error();
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(lib.Error(), "");
}

TEST(DynamicLibraryTest, AMissingSymbolIsNullWithTheReason) {
  DynamicLibrary lib(kLibm);
  ASSERT_TRUE(lib.IsOpen());
  EXPECT_EQ(lib.Symbol("no_such_function_here"), nullptr);
  EXPECT_NE(lib.Error().find("no_such_function_here"), std::string::npos) << lib.Error();
  // A later success does not hide behind the earlier failure.
  EXPECT_NE(lib.Symbol("sin"), nullptr);
}

// What cannot be opened is refused with a reason that names it; nothing is
// open afterwards and every lookup fails.
struct OpenFailure {
  const char* Name;
  std::string Contents;  // written to the file first, unless empty
  const char* Reason;    // a part of Error()
};

TEST(DynamicLibraryTest, WhatCannotBeOpenedGivesAReason) {
  testkit::TempDir dir;
  const OpenFailure cases[] = {
      {"missing", "", "missing"},
      {"garbage", "not a library\n", "garbage"},
      {"empty", std::string(1, '\0'), "empty"},
  };
  for (const OpenFailure& c : cases) {
    const std::string path = dir.file(ModuleFileName(c.Name));
    if (!c.Contents.empty()) testkit::WriteText(path, c.Contents);
    DynamicLibrary lib(path);
    EXPECT_FALSE(lib.IsOpen()) << c.Name;
    EXPECT_NE(lib.Error().find(c.Reason), std::string::npos) << c.Name << ": " << lib.Error();
    EXPECT_EQ(lib.Symbol("cos"), nullptr) << c.Name;
  }
}

// A relative path would be completed with the current folder, which whoever
// starts the agent chooses: refused before the system is asked, whatever
// lies there.
TEST(DynamicLibraryTest, ARelativePathIsRefused) {
  testkit::TempDir dir;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::create_directories(dir.file("here") + kPathDelim + "sub");
  std::filesystem::current_path(dir.file("here"));
  for (const std::string name : {"sub/" + kLibm, "sub\\" + kLibm, "./" + kLibm, "../" + kLibm}) {
    testkit::WriteText(name, "not a library\n");
    DynamicLibrary lib(name);
    EXPECT_FALSE(lib.IsOpen()) << name;
    EXPECT_EQ(lib.Error(), name + ": chemin relatif refusé (un nom seul ou un chemin complet)");
  }
  std::filesystem::current_path(previous);
}

TEST(DynamicLibraryTest, ANameHoldingANulByteIsRefused) {
  // Cut at the NUL, the name would be that of a library that exists.
  DynamicLibrary lib(kLibm + std::string(1, '\0') + "x");
  EXPECT_FALSE(lib.IsOpen());
  EXPECT_NE(lib.Error(), "");
}

TEST(DynamicLibraryTest, ASymbolNameHoldingANulByteIsRefused) {
  // Cut at the NUL, the name would be that of a function the library has.
  DynamicLibrary lib(kLibm);
  ASSERT_TRUE(lib.IsOpen()) << lib.Error();
  EXPECT_EQ(lib.Symbol(std::string("cos") + std::string(1, '\0') + "x"), nullptr);
  EXPECT_EQ(lib.Error(), "nom de symbole invalide (octet nul)");
}

TEST(DynamicLibraryTest, OwnershipMovesAndCloseEndsIt) {
  DynamicLibrary first(kLibm);
  ASSERT_TRUE(first.IsOpen());
  DynamicLibrary second(std::move(first));
  EXPECT_FALSE(first.IsOpen());
  ASSERT_TRUE(second.IsOpen());
  DynamicLibrary third;
  EXPECT_FALSE(third.IsOpen());
  third = std::move(second);
  EXPECT_NE(third.Symbol("cos"), nullptr);
  third.Close();
  EXPECT_FALSE(third.IsOpen());
  EXPECT_EQ(third.Symbol("cos"), nullptr);
  EXPECT_NE(third.Error(), "");
}

// Known folders only, in their order: a file that is not there is passed
// over, one that is there but cannot be opened gives the reason kept, and the
// system's libraries come last.
TEST(DynamicLibraryTest, OpenFromFoldersTakesTheFirstThatOpensAndKeepsTheReason) {
  testkit::TempDir empty, broken;
  const std::string emptyFolder = empty.path() + kPathDelim;
  const std::string brokenFolder = broken.path() + kPathDelim;
  testkit::WriteText(broken.file(kLibm), "not a library\n");
  struct Case {
    std::vector<std::string> Folders;
    std::string Opened;  // empty: nothing opens
    std::string Reason;  // a part of the error when nothing opens
  };
  const Case cases[] = {
      {{emptyFolder, brokenFolder, SystemLibraryFolder()}, SystemLibraryFolder() + kLibm, ""},
      {{emptyFolder, brokenFolder}, "", broken.file(kLibm)},
      {{emptyFolder}, "", "absente de : " + emptyFolder},
      {{emptyFolder, emptyFolder}, "", "absente de : " + emptyFolder + ", " + emptyFolder},
  };
  for (const Case& c : cases) {
    std::string error = "previous", opened;
    DynamicLibrary lib = OpenFromFolders({kLibm}, c.Folders, error, opened);
    EXPECT_EQ(lib.IsOpen(), !c.Opened.empty()) << error;
    EXPECT_EQ(opened, c.Opened);
    if (c.Opened.empty())
      EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
    else
      EXPECT_EQ(error, "");
  }
}

TEST(DynamicLibraryTest, ExecutableFolderHoldsTheRunningProgram) {
  const std::string folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), kPathDelim);
  EXPECT_EQ(ExecutablePath().rfind(folder, 0), 0u) << folder;
  EXPECT_EQ(ExecutablePath().find(kPathDelim, folder.size()), std::string::npos);
}

}  // namespace
}  // namespace korvane::platform
