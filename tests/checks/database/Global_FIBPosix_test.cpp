// A database settings file name that names no regular file: a FIFO (no writer
// ever comes) or a device without end is refused at once, unread.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "checks/database/Global_FIB.h"
#include "fakes/TestKit.h"

namespace korvane::testkit {
namespace {

TEST(ReadDatabaseIniPosixTest, AFifoOrADeviceIsRefusedWithoutWaiting) {
  TempDir dir;
  const std::string fifo = dir.file("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    const auto start = std::chrono::steady_clock::now();
    try {
      ReadDatabaseIni(path, "illisible");
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message(), "Le fichier " + path + " n'est pas un fichier ordinaire");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
}

}  // namespace
}  // namespace korvane::testkit
