/*
 * Tests command-line lookups by name. Each argument is either name=value or a bare name. Names
 * match without regard to case and the first match wins. The value is everything after the first
 * equals sign, and only the first 255 arguments are searched. The fixture saves the arguments and
 * puts them back afterwards.
 */
#include "support/Global_Utils.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Restores the process's command line after a test replaced it.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = CommandLine(); }
  void TearDown() override { SetCommandLine(saved_); }
  std::vector<std::string> saved_;
};

TEST_F(CommandLineTest, FindsNamesWithoutRegardToCase) {
  SetCommandLine({"Host=srv1", "verbose", "a=b=c"});
  std::string value = "kept";
  EXPECT_TRUE(GetParamValue("host", value));
  EXPECT_EQ(value, "srv1");
  value = "kept";
  EXPECT_TRUE(GetParamValue("VERBOSE", value));
  EXPECT_EQ(value, "");
  value = "kept";
  EXPECT_FALSE(GetParamValue("dir", value));
  // A missing name returns false and leaves the output untouched, while the one-argument form
  // gives an empty string.
  EXPECT_EQ(value, "kept");
  EXPECT_EQ(GetParamValue("a"), "b=c");
  EXPECT_EQ(GetParamValue("dir"), "");
}

TEST_F(CommandLineTest, FirstMatchingArgumentWins) {
  SetCommandLine({"site=Lyon", "SITE=Paris"});
  EXPECT_EQ(GetParamValue("Site"), "Lyon");
}

TEST_F(CommandLineTest, HasParamSeesBareAndValuedArguments) {
  SetCommandLine({"NEPASUTILISERPREFIXTS_", "x=1"});
  EXPECT_TRUE(HasParam("nepasutiliserprefixts_"));
  EXPECT_TRUE(HasParam("X"));
  EXPECT_FALSE(HasParam("x=1"));
  EXPECT_FALSE(HasParam("y"));
}

TEST_F(CommandLineTest, ArgumentsBeyondThe255thAreIgnored) {
  // 255 fillers place late=yes at index 255, the 256th argument, so it is never seen. At index 254
  // a name is still found.
  std::vector<std::string> args(255, "filler=1");
  args.push_back("late=yes");
  SetCommandLine(args);
  EXPECT_FALSE(HasParam("late"));
  args[254] = "last=yes";
  SetCommandLine(args);
  EXPECT_EQ(GetParamValue("last"), "yes");
}

TEST(SelectTest, ChoosesByCondition) {
  EXPECT_EQ(SelectStr(true, "a", "b"), "a");
  EXPECT_EQ(SelectStr(false, "a", "b"), "b");
  EXPECT_EQ(SelectVariant(true, 1.5, 2.5), 1.5);
  EXPECT_EQ(SelectVariant<std::string>(false, "x", "y"), "y");
}

}  // namespace
}  // namespace korvane
