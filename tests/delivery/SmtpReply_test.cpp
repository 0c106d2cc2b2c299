// The replies of an SMTP server: their lines, the replies of several lines,
// what is refused, and the text the error messages quote.
#include "delivery/SmtpReply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/PeerText.h"

namespace korvane {
namespace {

// Each case gives the line, its code, whether it ends the reply, and the text after the separator.
// For "250-mail.test greets you" the dash after the digits gives Last false, and the text starts
// after the dash. In "599  two blanks" only the first blank is the separator, so the second stays
// in the text. A bare "250", or "250" with one blank, is a last line with empty text.
TEST(SmtpReplyTest, ReplyLines) {
  const struct {
    std::string line;
    int code;
    bool last;
    std::string text;
  } cases[] = {
      {"250 OK", 250, true, "OK"},
      {"220 mail.test ESMTP ready", 220, true, "mail.test ESMTP ready"},
      {"250-mail.test greets you", 250, false, "mail.test greets you"},
      {"250", 250, true, ""},
      {"250 ", 250, true, ""},
      {"554-", 554, false, ""},
      {"354 Start mail input; end with <CRLF>.<CRLF>", 354, true,
       "Start mail input; end with <CRLF>.<CRLF>"},
      {"599  two blanks", 599, true, " two blanks"},
      {"200 x", 200, true, "x"},
      {"421-4.7.0 closing\ttabs kept", 421, false, "4.7.0 closing\ttabs kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // ASSERT_TRUE leaves the whole test on the first refused line, so the fields below are never
    // read through an empty optional.
    const std::optional<TSmtpReplyLine> got = ParseSmtpReplyLine(c.line);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->Code, c.code);
    EXPECT_EQ(got->Last, c.last);
    EXPECT_EQ(got->Text, c.text);
  }
}

// Refused here are codes of fewer or more than three digits, separators other than a blank or a
// dash (none, tab, plus), letters among the digits, a leading blank, first digits outside 2 to 5
// (150, 099, 650, 999), lines of other protocols, and a NUL after the code. The last string is
// given its length, 6, because a literal alone would end at the NUL.
TEST(SmtpReplyTest, LinesThatAreNoReplyLines) {
  const std::string refused[] = {
      "",
      "2",
      "25",
      "25 OK",
      " 250 OK",
      "2500 OK",
      "250OK",
      "250\tOK",
      "250+OK",
      "2a0 OK",
      "25a OK",
      "abc",
      "150 interim",
      "099 low",
      "650 high",
      "999 high",
      "+OK ready",
      "HTTP/1.1 200 OK",
      std::string("250\0OK", 6),
  };
  for (const std::string& line : refused) {
    // The trace passes the line through PeerText, since one case holds a NUL byte.
    SCOPED_TRACE(PeerText(line));
    EXPECT_FALSE(ParseSmtpReplyLine(line).has_value());
  }
}

// Text() keeps the code once and joins the texts of the lines with single blanks, and a line with
// empty text adds nothing. So {"250-", "250-hello", "250"} gives "250 hello", and a lone "554"
// gives just "554".
TEST(SmtpReplyTest, RepliesOfOneOrMoreLines) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    int code;
    std::string text;
  } cases[] = {
      {"one line", {"250 OK"}, 250, "250 OK"},
      {"the code alone", {"554"}, 554, "554"},
      {"greeting of several lines",
       {"220-mail.test ESMTP", "220-no UCE", "220 ready"},
       220,
       "220 mail.test ESMTP no UCE ready"},
      {"EHLO reply",
       {"250-mail.test", "250-PIPELINING", "250-SIZE 10240000", "250 8BITMIME"},
       250,
       "250 mail.test PIPELINING SIZE 10240000 8BITMIME"},
      {"lines without text", {"250-", "250-hello", "250"}, 250, "250 hello"},
      {"refusal",
       {"550-5.1.1 <a@b>: no such user", "550 5.1.1 see the manual"},
       550,
       "550 5.1.1 <a@b>: no such user 5.1.1 see the manual"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSmtpReplyReader reader;
    // Add returns true only for the line that ends the reply, so every earlier line must return
    // false.
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(reader.Add(c.lines[i]), i + 1 == c.lines.size()) << c.lines[i];
    EXPECT_EQ(reader.Code(), c.code);
    EXPECT_EQ(reader.Text(), c.text);
  }
}

// Only the last line of each case is refused. The ESmtpError it throws must quote that line, and
// these lines hold no control characters, so the quote can be found as it is. A second line must
// repeat the first line's code exactly, so even 251 after 250 is refused.
TEST(SmtpReplyTest, RepliesThatAreRefused) {
  const struct {
    const char* name;
    std::vector<std::string> lines;  // the last one is refused
  } cases[] = {
      {"not a reply", {"hello"}},
      {"an interim code", {"100 continue"}},
      {"a second line of another code", {"250-mail.test", "251 OK"}},
      {"a second line of another class", {"250-mail.test", "550 no"}},
      {"a line that is no reply line", {"250-mail.test", "PIPELINING"}},
      {"a line with a blank before it", {"250-mail.test", " 250 OK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSmtpReplyReader reader;
    for (size_t i = 0; i + 1 < c.lines.size(); ++i) EXPECT_FALSE(reader.Add(c.lines[i]));
    try {
      (void)reader.Add(c.lines.back());
      ADD_FAILURE() << "taken: " << c.lines.back();
    } catch (const ESmtpError& e) {
      EXPECT_NE(e.Message().find(c.lines.back()), std::string::npos) << e.Message();
    }
  }
}

// A reply may hold kSmtpReplyLinesMax lines; a server that sends more is cut
// off at the first line over.
TEST(SmtpReplyTest, AReplyHoldsAtMostItsBoundOfLines) {
  TSmtpReplyReader atBound;
  // With a bound of N, this adds N - 1 continuation lines and then the last one, N lines in all,
  // and the reply is taken.
  for (size_t i = 1; i < kSmtpReplyLinesMax; ++i) ASSERT_FALSE(atBound.Add("250-line"));
  EXPECT_TRUE(atBound.Add("250 last"));
  EXPECT_EQ(atBound.Code(), 250);

  TSmtpReplyReader overBound;
  // Here N continuation lines are all taken, and the refusal comes on the line after them, even
  // though that line would end the reply.
  for (size_t i = 1; i <= kSmtpReplyLinesMax; ++i) ASSERT_FALSE(overBound.Add("250-line"));
  EXPECT_THROW((void)overBound.Add("250 last"), ESmtpError);
  TSmtpReplyReader endless;
  try {
    // A reply that never ends must throw within ten times the bound, and its message must name the
    // bound in decimal.
    for (size_t i = 0; i < 10 * kSmtpReplyLinesMax; ++i) (void)endless.Add("250-line");
    ADD_FAILURE() << "no end";
  } catch (const ESmtpError& e) {
    EXPECT_NE(e.Message().find(std::to_string(kSmtpReplyLinesMax)), std::string::npos)
        << e.Message();
  }
}

// What the messages quote of a reply cannot forge a log line or reach the
// administrator's terminal: control characters are escaped or become blanks.
TEST(SmtpReplyTest, ControlCharactersAreEscapedInTheText) {
  TSmtpReplyReader reader;
  EXPECT_FALSE(reader.Add("550-no\x1B[2J such\x07 user\r"));
  EXPECT_TRUE(reader.Add("550 bye\x7F\tnow"));
  // ESC, BEL and DEL become \x escapes of two hex digits, while CR and TAB become blanks. So
  // "user\r", followed by the blank that joins the lines, gives "user  bye" with two blanks.
  EXPECT_EQ(reader.Text(), "550 no\\x1B[2J such\\x07 user  bye\\x7F now");

  // The refusal of a line quotes it harmlessly too.
  TSmtpReplyReader refused;
  try {
    (void)refused.Add("2\x1B[31m50 OK\r\nX-Evil: 1");
    ADD_FAILURE() << "taken";
  } catch (const ESmtpError& e) {
    EXPECT_FALSE(HasControlCharacter(e.Message())) << e.Message();
    EXPECT_NE(e.Message().find("2\\x1B[31m50 OK  X-Evil"), std::string::npos) << e.Message();
  }
}

// The text kept of a reply is bounded, whatever its lines hold, and ends
// with a whole character of it, never part of an escape or a lone blank.
TEST(SmtpReplyTest, TheTextIsBounded) {
  // plain is as long as a line may be. controls is "q" followed by as many \x01 bytes, and each of
  // them grows to a four-character escape, so either one overflows the text bound.
  const std::string plain(kSmtpReplyLineMax, 'p');
  const std::string controls = "q" + std::string(kSmtpReplyLineMax, '\x01');
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string text;  // what the text is; "..." stands for what repeats up to the bound
  } cases[] = {
      {"plain", {"250 " + plain}, "250 " + std::string(kSmtpReplyTextMax - 4, 'p')},
      {"plain, lines after the bound",
       {"250-" + plain, "250-more", "250 " + plain},
       "250 " + std::string(kSmtpReplyTextMax - 4, 'p')},
      {"escapes",
       {"250 " + controls},
       [] {
         std::string t = "250 q";
         while (t.size() + 4 <= kSmtpReplyTextMax) t += "\\x01";
         return t;
       }()},
      {"escapes, then a line of one",
       {"250-" + controls, "250 z"},
       [] {
         std::string t = "250 q";
         while (t.size() + 4 <= kSmtpReplyTextMax) t += "\\x01";
         // The text ends in the run of escapes and then " z", so the short later line is still
         // joined after it.
         return t + " z";
       }()},
      {"room for the blank only",
       {"250-" + std::string(kSmtpReplyTextMax - 5, 'f'), "250 more"},
       "250 " + std::string(kSmtpReplyTextMax - 5, 'f')},
      {"room for no escape",
       {"250-" + std::string(kSmtpReplyTextMax - 7, 'f'), "250 \x01"},
       "250 " + std::string(kSmtpReplyTextMax - 7, 'f')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSmtpReplyReader reader;
    for (size_t i = 0; i < c.lines.size(); ++i)
      ASSERT_EQ(reader.Add(c.lines[i]), i + 1 == c.lines.size());
    EXPECT_EQ(reader.Text(), c.text);
    EXPECT_LE(reader.Text().size(), kSmtpReplyTextMax);
  }
}

}  // namespace
}  // namespace korvane
