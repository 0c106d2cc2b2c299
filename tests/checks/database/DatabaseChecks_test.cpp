// The rules type 47 applies to the root directory a server names before it
// starts anything from it, as pure text functions of both path flavours.
#include "checks/database/DatabaseChecks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Each case pairs an answer and its flavour with the expected root, where nullopt means the answer
// is refused. As the cases show, repeated separators collapse into one, and a trailing separator
// is dropped except on a bare root ("C:\" and "/"). On Windows "/" becomes "\", and on POSIX "\"
// becomes "/". Refused answers include UNC and device prefixes, drive-relative and relative names,
// empty text, a later colon, a quote or pipe, and control characters.
TEST(LocalRootDirectoryTest, OnlyALocalAbsoluteNameInTheFormOfItsFlavour) {
  struct Case {
    std::string Answer;
    bool Windows;
    // Holds the expected normalized root, or nullopt when LocalRootDirectory must reject the
    // answer.
    std::optional<std::string> Root;
  };
  const std::vector<Case> cases = {
      // Windows: a drive letter, a colon, a separator.
      {R"(C:\Program Files\Firebird\Firebird_3_0\)", true,
       R"(C:\Program Files\Firebird\Firebird_3_0)"},
      {R"(c:\\fb\\\)", true, R"(c:\fb)"},
      {"D:/fb//x/", true, R"(D:\fb\x)"},
      {R"(C:\)", true, R"(C:\)"},
      {R"(\\server\share\fb)", true, std::nullopt},
      {R"(\\?\C:\fb)", true, std::nullopt},
      {R"(\\.\pipe\fb)", true, std::nullopt},
      {"//server/share", true, std::nullopt},
      {R"(\fb)", true, std::nullopt},
      {R"(C:fb)", true, std::nullopt},
      {R"(fb\bin)", true, std::nullopt},
      {"", true, std::nullopt},
      {R"(C:\fb:stream)", true, std::nullopt},
      {R"(C:\fb" -h x)", true, std::nullopt},
      {R"(C:\fb|x)", true, std::nullopt},
      {"C:\\fb\r\nX", true, std::nullopt},
      {"\xC9:\\fb", true, std::nullopt},
      // POSIX: a "/" first.
      {"/usr/lib/x86_64-linux-gnu/firebird/3.0/", false, "/usr/lib/x86_64-linux-gnu/firebird/3.0"},
      {"//opt///firebird//", false, "/opt/firebird"},
      {"/", false, "/"},
      {R"(/opt\firebird)", false, "/opt/firebird"},
      {"/bin/sh -c \"id > /tmp/x\"", false, "/bin/sh -c \"id > /tmp/x\""},
      {"bin", false, std::nullopt},
      {"./fb", false, std::nullopt},
      {R"(C:\Program Files\Firebird)", false, std::nullopt},
      {"", false, std::nullopt},
      {"/opt/fb\nX", false, std::nullopt},
      {"/opt/fb\x1b[2J", false, std::nullopt},
  };
  for (const Case& c : cases) {
    // Many cases share one assertion, so the answer and its flavour label any failure.
    SCOPED_TRACE(c.Answer + (c.Windows ? " (Windows)" : " (POSIX)"));
    EXPECT_EQ(LocalRootDirectory(c.Answer, c.Windows), c.Root);
  }
}

// On Windows only root\bin\gstat.exe is a candidate, and the "/usr/bin" argument is not used. On
// POSIX, root/bin/gstat comes first, then fbstat in each system folder in the order given. A bare
// root is joined without a doubled separator: "C:\" gives "C:\bin\gstat.exe" and "/" gives
// "/bin/gstat".
TEST(HeaderToolCandidatesTest, TheToolUnderTheRootThenTheSystemFolders) {
  EXPECT_EQ(HeaderToolCandidates(R"(C:\Program Files\Firebird)", true, {"/usr/bin"}),
            std::vector<std::string>{R"(C:\Program Files\Firebird\bin\gstat.exe)"});
  EXPECT_EQ(HeaderToolCandidates(R"(C:\)", true, {}),
            std::vector<std::string>{R"(C:\bin\gstat.exe)"});
  EXPECT_EQ(HeaderToolCandidates("/opt/firebird", false, {"/usr/bin", "/usr/local/bin"}),
            (std::vector<std::string>{"/opt/firebird/bin/gstat", "/usr/bin/fbstat",
                                      "/usr/local/bin/fbstat"}));
  EXPECT_EQ(HeaderToolCandidates("/", false, {}), std::vector<std::string>{"/bin/gstat"});
}

}  // namespace
}  // namespace korvane
