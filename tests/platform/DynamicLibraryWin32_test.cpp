// What loading a library means on Windows beyond the common contract
// (DynamicLibrary_test.cpp): the DLL form of a module's name, paths written
// with "/", the system's reason for a failure, and the places a library is
// never taken from (the current folder, the PATH), shown with copies of a
// library that leaves a trace when it is loaded (fixture_trace.dll).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fakes/SystemKit.h"
#include "fakes/TestKit.h"
#include "platform/DynamicLibrary.h"
#include "platform/FileSystem.h"

namespace korvane::platform {
namespace {

TEST(DynamicLibraryWin32, ModuleFileNameIsTheDllForm) {
  EXPECT_EQ(ModuleFileName("korvane_view"), "korvane_view.dll");
}

// A DLL's name carries no interface version.
TEST(DynamicLibraryWin32, SystemLibraryFileNameIsTheDllName) {
  EXPECT_EQ(SystemLibraryFileName("fbclient", "2"), "fbclient.dll");
  EXPECT_TRUE(DynamicLibrary().Open(SystemLibraryFileName("kernel32", "")).Ok());
}

// The loader reads "\" only; a path written with "/" (as a configuration may
// hold it) is the same library.
TEST(DynamicLibraryWin32, PathsWithForwardSlashesLoad) {
  char system[MAX_PATH] = {};
  ASSERT_GT(::GetSystemDirectoryA(system, MAX_PATH), 0u);
  std::string path = std::string(system) + "\\msvcrt.dll";
  for (char& c : path)
    if (c == '\\') c = '/';
  DynamicLibrary lib;
  const Outcome opened = lib.Open(path);
  ASSERT_TRUE(opened.Ok()) << path << ": " << opened.Reason();
  double (*cosine)(double) = nullptr;
  EXPECT_TRUE(lib.Bind(cosine, "cos").Ok());
  EXPECT_NE(cosine, nullptr);
}

// The reason names what failed, then gives the system's own text for it; the
// system's code comes with it.
TEST(DynamicLibraryWin32, ReasonsNameTheLibraryOrSymbolAndGiveTheSystemsText) {
  DynamicLibrary missing;
  const Outcome notOpened = missing.Open("no_such_library_here.dll");
  ASSERT_FALSE(missing.IsOpen());
  EXPECT_EQ(notOpened.Reason().rfind("no_such_library_here.dll: ", 0), 0u) << notOpened.Reason();
  EXPECT_GT(notOpened.Reason().size(), std::string("no_such_library_here.dll: ").size());
  EXPECT_EQ(notOpened.SystemCode(), static_cast<long>(ERROR_MOD_NOT_FOUND));

  DynamicLibrary lib;
  const Outcome opened = lib.Open("msvcrt.dll");
  ASSERT_TRUE(opened.Ok()) << opened.Reason();
  void* address = nullptr;
  const Outcome absent = lib.Symbol("no_such_function_here", address);
  EXPECT_EQ(address, nullptr);
  EXPECT_EQ(absent.Reason().rfind("symbole absent: no_such_function_here: ", 0), 0u)
      << absent.Reason();
  EXPECT_EQ(absent.SystemCode(), static_cast<long>(ERROR_PROC_NOT_FOUND));
  // A symbol name cut at a NUL would be another symbol.
  EXPECT_FALSE(lib.Symbol(std::string("cos") + std::string(1, '\0') + "x", address).Ok());
  EXPECT_EQ(address, nullptr);
}

// Copies of the trace library planted where the test says, the current folder
// moved into one of them, and the trace the loaded copies leave.
class PlantedLibraries : public ::testing::Test {
 protected:
  void SetUp() override {
    char current[MAX_PATH] = {};
    ASSERT_GT(::GetCurrentDirectoryA(MAX_PATH, current), 0u);
    previous_ = current;
    ASSERT_TRUE(::SetCurrentDirectoryA(cwd.path().c_str()));
  }
  void TearDown() override { ::SetCurrentDirectoryA(previous_.c_str()); }

  void Plant(const std::string& folder, const std::string& name) {
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(ExecutableFolder() + "fixture_trace.dll", folder + "\\" + name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  // The paths of the copies loaded so far, in the order of their loading.
  std::vector<std::string> Loaded() const {
    std::string text;
    if (!ReadFile(traceFile, text)) return {};
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(text.substr(at, end - at));
    return lines;
  }

  testkit::TempDir cwd, elsewhere, traceDir;
  const std::string traceFile = traceDir.file("trace.txt");
  testkit::ScopedEnv trace{"KORVANE_TRACE_FILE", traceFile};

 private:
  std::string previous_;
};

// A name alone is looked for beside the executable and in the system folder;
// a copy in the current folder or in a folder of the PATH is never loaded,
// and a relative path (which the current folder completes) is refused.
TEST_F(PlantedLibraries, NeitherTheCurrentFolderNorThePathIsLookedIn) {
  Plant(cwd.path(), "korvane_planted.dll");
  Plant(cwd.file("sub"), "korvane_planted.dll");
  Plant(elsewhere.path(), "korvane_on_path.dll");
  const char* systemPath = std::getenv("PATH");
  const testkit::ScopedEnv path("PATH",
                                elsewhere.path() + ";" + (systemPath != nullptr ? systemPath : ""));
  struct Case {
    const char* Name;
    const char* Reason;  // a part of the failure's reason
  };
  const Case cases[] = {
      {"korvane_planted.dll", "korvane_planted.dll: "},
      {"korvane_on_path.dll", "korvane_on_path.dll: "},
      {"sub\\korvane_planted.dll", "chemin relatif refusé"},
      {".\\korvane_planted.dll", "chemin relatif refusé"},
      {"sub/korvane_planted.dll", "chemin relatif refusé"},
  };
  for (const Case& c : cases) {
    DynamicLibrary lib;
    const Outcome opened = lib.Open(c.Name);
    EXPECT_FALSE(lib.IsOpen()) << c.Name;
    EXPECT_NE(opened.Reason().find(c.Reason), std::string::npos)
        << c.Name << ": " << opened.Reason();
  }
  EXPECT_EQ(Loaded(), std::vector<std::string>{});
  // The same copy, named by its full path, is a library like any other.
  EXPECT_TRUE(DynamicLibrary().Open(cwd.file("korvane_planted.dll")).Ok());
  EXPECT_EQ(Loaded(), std::vector<std::string>{cwd.file("korvane_planted.dll")});
}

// The known folders are tried in their order, each with every name; the
// current folder, which holds a copy under the first name, is not one of them.
TEST_F(PlantedLibraries, TheFirstKnownFolderThatHoldsTheLibraryGivesIt) {
  testkit::TempDir first, second, third;
  Plant(cwd.path(), "korvane_a.dll");
  Plant(second.path(), "korvane_b.dll");
  Plant(third.path(), "korvane_a.dll");
  std::string opened;
  DynamicLibrary lib;
  const Outcome found = OpenFromFolders(
      {"korvane_a.dll", "korvane_b.dll"},
      {first.path() + "\\", second.path() + "\\", third.path() + "\\"}, lib, opened);
  ASSERT_TRUE(found.Ok()) << found.Reason();
  EXPECT_TRUE(lib.IsOpen());
  EXPECT_EQ(opened, second.file("korvane_b.dll"));
  EXPECT_EQ(Loaded(), std::vector<std::string>{second.file("korvane_b.dll")});
}

// The system folder is the one Windows names, with its separator.
TEST(DynamicLibraryWin32, SystemLibraryFolderIsTheSystemFolder) {
  char system[MAX_PATH] = {};
  ASSERT_GT(::GetSystemDirectoryA(system, MAX_PATH), 0u);
  EXPECT_EQ(SystemLibraryFolder(), std::string(system) + "\\");
  std::string opened;
  DynamicLibrary lib;
  const Outcome found = OpenFromFolders({"kernel32.dll"}, {SystemLibraryFolder()}, lib, opened);
  EXPECT_TRUE(found.Ok()) << found.Reason();
  EXPECT_TRUE(lib.IsOpen());
}

}  // namespace
}  // namespace korvane::platform
