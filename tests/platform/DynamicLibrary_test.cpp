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

// The address a symbol lookup gives; null when it failed.
void* AddressOf(DynamicLibrary& lib, const std::string& name) {
  void* address = reinterpret_cast<void*>(&lib);  // anything but null before
  const Outcome found = lib.Symbol(name, address);
  EXPECT_EQ(found.Ok(), address != nullptr) << name << ": " << found.Reason();
  return address;
}

TEST(DynamicLibraryTest, OpensByNameAndFindsAFunction) {
  DynamicLibrary lib;
  const Outcome opened = lib.Open(kLibm);
  ASSERT_TRUE(opened.Ok()) << opened.Reason();
  EXPECT_TRUE(lib.IsOpen());
  EXPECT_EQ(opened.Reason(), "");
  double (*cosine)(double) = nullptr;
  const Outcome bound = lib.Bind(cosine, "cos");
  ASSERT_TRUE(bound.Ok()) << bound.Reason();
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
}

TEST(DynamicLibraryTest, AMissingSymbolIsNullWithTheReason) {
  DynamicLibrary lib;
  ASSERT_TRUE(lib.Open(kLibm).Ok());
  void* address = reinterpret_cast<void*>(&lib);
  const Outcome missing = lib.Symbol("no_such_function_here", address);
  EXPECT_FALSE(missing.Ok());
  EXPECT_EQ(address, nullptr);
  EXPECT_NE(missing.Reason().find("no_such_function_here"), std::string::npos) << missing.Reason();
  // Bind leaves its slot null on failure, whatever it held.
  double (*slot)(double) = [](double) { return 0.0; };
  EXPECT_FALSE(lib.Bind(slot, "no_such_function_here").Ok());
  EXPECT_EQ(slot, nullptr);
  // A later lookup answers for itself.
  EXPECT_NE(AddressOf(lib, "sin"), nullptr);
}

// What cannot be opened is refused with a reason that names it; nothing is
// open afterwards and every lookup fails.
struct OpenFailure {
  const char* Name;
  std::string Contents;  // written to the file first, unless empty
  const char* Reason;    // a part of the failure's reason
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
    DynamicLibrary lib;
    const Outcome opened = lib.Open(path);
    EXPECT_FALSE(opened.Ok()) << c.Name;
    EXPECT_FALSE(lib.IsOpen()) << c.Name;
    EXPECT_NE(opened.Reason().find(c.Reason), std::string::npos)
        << c.Name << ": " << opened.Reason();
    EXPECT_EQ(AddressOf(lib, "cos"), nullptr) << c.Name;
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
    DynamicLibrary lib;
    const Outcome opened = lib.Open(name);
    EXPECT_FALSE(lib.IsOpen()) << name;
    EXPECT_EQ(opened.Reason(), name + ": chemin relatif refusé (un nom seul ou un chemin complet)");
    // The layer refused before the system was asked: no system code.
    EXPECT_EQ(opened.SystemCode(), 0) << name;
  }
  std::filesystem::current_path(previous);
}

TEST(DynamicLibraryTest, ANameHoldingANulByteIsRefused) {
  // Cut at the NUL, the name would be that of a library that exists.
  DynamicLibrary lib;
  const Outcome opened = lib.Open(kLibm + std::string(1, '\0') + "x");
  EXPECT_FALSE(lib.IsOpen());
  EXPECT_EQ(opened.Reason(), "nom de bibliothèque invalide (octet nul)");
}

TEST(DynamicLibraryTest, ASymbolNameHoldingANulByteIsRefused) {
  // Cut at the NUL, the name would be that of a function the library has.
  DynamicLibrary lib;
  ASSERT_TRUE(lib.Open(kLibm).Ok());
  void* address = nullptr;
  const Outcome found = lib.Symbol(std::string("cos") + std::string(1, '\0') + "x", address);
  EXPECT_EQ(address, nullptr);
  EXPECT_EQ(found.Reason(), "nom de symbole invalide (octet nul)");
}

TEST(DynamicLibraryTest, OwnershipMovesAndCloseEndsIt) {
  DynamicLibrary first;
  ASSERT_TRUE(first.Open(kLibm).Ok());
  DynamicLibrary second(std::move(first));
  EXPECT_FALSE(first.IsOpen());
  ASSERT_TRUE(second.IsOpen());
  DynamicLibrary third;
  EXPECT_FALSE(third.IsOpen());
  third = std::move(second);
  EXPECT_NE(AddressOf(third, "cos"), nullptr);
  EXPECT_TRUE(third.Close().Ok());
  EXPECT_FALSE(third.IsOpen());
  void* address = nullptr;
  EXPECT_EQ(third.Symbol("cos", address).Reason(), "aucune bibliothèque ouverte");
  EXPECT_EQ(address, nullptr);
  // Closing what is closed is no failure.
  EXPECT_TRUE(third.Close().Ok());
  // Opening again closes what the object held first.
  ASSERT_TRUE(third.Open(kLibm).Ok());
  ASSERT_TRUE(third.Open(kLibm).Ok());
  EXPECT_NE(AddressOf(third, "sin"), nullptr);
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
    std::string opened;
    DynamicLibrary lib;
    const Outcome found = OpenFromFolders({kLibm}, c.Folders, lib, opened);
    EXPECT_EQ(found.Ok(), !c.Opened.empty()) << found.Reason();
    EXPECT_EQ(lib.IsOpen(), !c.Opened.empty()) << found.Reason();
    EXPECT_EQ(opened, c.Opened);
    if (c.Opened.empty())
      EXPECT_NE(found.Reason().find(c.Reason), std::string::npos) << found.Reason();
    else
      EXPECT_EQ(found.Reason(), "");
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
