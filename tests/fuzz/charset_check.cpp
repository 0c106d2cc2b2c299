// Checks the fuzz build's character set: a message the sources write in UTF-8
// ("Réponse SMTP incorrecte") must come out of the compiled reader in the
// agent's Windows-1252 bytes, "é" the one byte E9, as gcc makes it. Exits 1
// with the bytes it got otherwise. Built by tests/fuzz/CMakeLists.txt, run by
// tests/fuzz/run.sh before the fuzz targets.
#include <cstdio>
#include <string>

#include "delivery/SmtpReply.h"

int main() {
  std::string message;
  try {
    korvane::TSmtpReplyReader().Add("not a reply");
  } catch (const korvane::ESmtpError& e) {
    message = e.Message();
  }
  const std::string expected = "R\xE9ponse SMTP incorrecte : \"not a reply\"";
  if (message == expected) {
    std::puts("charset: the compiled messages are Windows-1252");
    return 0;
  }
  std::fputs("charset: expected the Windows-1252 message, got:", stderr);
  for (const char c : message) std::fprintf(stderr, " %02X", static_cast<unsigned char>(c));
  std::fputs("\n", stderr);
  return 1;
}
