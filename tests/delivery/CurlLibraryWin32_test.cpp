// Where the HTTP and SMTP client library comes from on Windows: beside the
// executable (libcurl-4.dll stands beside the test programs, as beside
// korvane.exe), never from the current folder, which here holds copies of a
// library that leaves a trace when it is loaded under every name the library
// is looked for by.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "delivery/CurlLibrary.h"
#include "fakes/SystemKit.h"
#include "fakes/TestKit.h"
#include "platform/DynamicLibrary.h"
#include "platform/FileSystem.h"

namespace korvane {
namespace {

TEST(CurlLibraryWin32, TakenBesideTheExecutableNeverFromTheCurrentFolder) {
  testkit::TempDir cwd, traceDir;
  const std::string traceFile = traceDir.file("trace.txt");
  const testkit::ScopedEnv trace("KORVANE_TRACE_FILE", traceFile);
  const std::string folder = platform::ExecutableFolder();
  for (const std::string& name : CurlLibraryFileNames())
    std::filesystem::copy_file(folder + "fixture_trace.dll", cwd.file(name));
  char previous[MAX_PATH] = {};
  ASSERT_GT(::GetCurrentDirectoryA(MAX_PATH, previous), 0u);
  ASSERT_TRUE(::SetCurrentDirectoryA(cwd.path().c_str()));

  TCurlLibrary lib(CurlLibraryFileNames());
  std::string error;
  try {
    (void)lib.Api();
  } catch (const ECurlLibraryError& e) {
    error = e.Message();
  }
  ::SetCurrentDirectoryA(previous);

  EXPECT_EQ(error, "");
  EXPECT_TRUE(lib.Loaded());
  std::string loaded;
  EXPECT_FALSE(platform::ReadFile(traceFile, loaded)) << "loaded: " << loaded;
  EXPECT_EQ(CurlLibraryFolders(),
            (std::vector<std::string>{folder, platform::SystemLibraryFolder()}));
}

}  // namespace
}  // namespace korvane
