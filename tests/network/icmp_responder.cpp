// The ICMP responder of the private networks as a program, for the tests that
// run the real agent: it serves the network namespace it is started in.
//   icmp_responder ANSWER TYPE CODE REQUEST_LOG READY_FILE
// ANSWER is other-type-on-second or error; READY_FILE is written once it listens.
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "network/PrivateNetwork.h"

int main(int argc, char** argv) {
  using korvane::testkit::IcmpAnswer;
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s ANSWER TYPE CODE REQUEST_LOG READY_FILE\n", argv[0]);
    return 2;
  }
  korvane::testkit::IcmpResponder responder;
  if (std::strcmp(argv[1], "other-type-on-second") == 0) {
    responder.Answer = IcmpAnswer::OtherTypeOnSecond;
  } else if (std::strcmp(argv[1], "error") == 0) {
    responder.Answer = IcmpAnswer::Error;
  } else {
    std::fprintf(stderr, "unknown answer: %s\n", argv[1]);
    return 2;
  }
  responder.Type = static_cast<uint8_t>(std::atoi(argv[2]));
  responder.Code = static_cast<uint8_t>(std::atoi(argv[3]));
  responder.RequestLog = argv[4];
  const int ready = ::open(argv[5], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (ready < 0) {
    std::perror(argv[5]);
    return 2;
  }
  korvane::testkit::ServeIcmpRequests(responder, ready);
}
