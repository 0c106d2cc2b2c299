// What the capture of a program's output does on Windows: command lines split
// as the system splits them, and the console's OEM output as Windows-1252.
// clang-format off
#include <windows.h>
#include <shellapi.h>  // CommandLineToArgvW, after windows.h whose types it uses
// clang-format on

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/TestKit.h"
#include "platform/Process.h"

namespace korvane::platform {
namespace {

// The system's own splitting of a command line, back in Windows-1252.
std::vector<std::string> SystemSplit(const std::string& line) {
  std::wstring wide(line.size(), L'\0');
  for (size_t i = 0; i < line.size(); ++i) wide[i] = static_cast<unsigned char>(line[i]);
  int count = 0;
  LPWSTR* argv = ::CommandLineToArgvW(wide.c_str(), &count);
  std::vector<std::string> args;
  for (int i = 0; argv != nullptr && i < count; ++i) {
    std::string arg;
    for (const wchar_t* p = argv[i]; *p; ++p) arg += static_cast<char>(*p);
    args.push_back(arg);
  }
  ::LocalFree(argv);
  return args;
}

TEST(SplitCommandLineWin32, SplitsAsTheSystemDoes) {
  const char* lines[] = {
      "prog a b",
      "prog  a\t\tb  ",
      "\"C:\\Program Files\\x.exe\" -h",
      "\"a b\"c d",
      "C:\\fb\\\\bin\\gstat.exe -h srv:C:\\data\\base.fdb",
      "p \"two words\" x\"y z\"w",
      "p \\\"quoted\\\"",
      "p a\\\\\"b c\"",
      "p a\\\\\\\"b",
      "p a\\\\b \\\\",
      "p \"trail\\\\\" next",
      "p \"\"",
      "p \"a\"\"b\"",
      "p \"open ended",
      " p",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_EQ(SplitCommandLine(line), SystemSplit(line));
  }
}

// The western OEM code pages (850, 437) give é as 0x82 and ü as 0x81.
TEST(CapturedTextDecoderWin32, OemOutputBecomesWindows1252) {
  const UINT oem = ::GetOEMCP();
  if (oem != 850 && oem != 437) GTEST_SKIP() << "OEM code page " << oem << " is not a western one";
  TCapturedTextDecoder decoder;
  std::string text = decoder.Decode("caf\x82 ");
  text += decoder.Decode(
      "\x81"
      "ber\r\n");
  text += decoder.Finish();
  EXPECT_EQ(text,
            "caf\xE9 \xFC"
            "ber\r\n");
}

TEST(RunAndCaptureWin32, TheConsoleOutputIsConvertedFromTheOemCodePage) {
  const UINT oem = ::GetOEMCP();
  if (oem != 850 && oem != 437) GTEST_SKIP() << "OEM code page " << oem << " is not a western one";
  TCapturedTextDecoder decoder;
  std::string text;
  TCaptureOptions options;
  options.OnChunk = [&](std::string_view bytes) { text += decoder.Decode(bytes); };
  TCaptureOutcome outcome;
  const Outcome started =
      RunAndCapture(testkit::FixtureProgramCommand("fixture_capture") + " repeat:2399:a hex:82",
                    options, outcome);
  ASSERT_TRUE(started) << started.Reason();
  text += decoder.Finish();
  EXPECT_EQ(text, std::string(2399, 'a') + "\xE9");
}

}  // namespace
}  // namespace korvane::platform
