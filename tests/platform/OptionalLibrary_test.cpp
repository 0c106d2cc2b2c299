// The one loader of optional libraries: one attempt whose outcome is kept,
// every function of the table bound, and the file it opened.
#include "platform/OptionalLibrary.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes/SystemKit.h"
#include "fakes/TestKit.h"

namespace korvane::platform {
namespace {

// Functions of the C maths library, which every system has.
struct MathApi {
  double (*cos)(double) = nullptr;
  double (*sin)(double) = nullptr;
  double (*missing)(double) = nullptr;
};

void BindAvailable(TBindTable& bind, MathApi& a) {
  bind(a.cos, "cos");
  bind(a.sin, "sin");
}

void BindWithMissing(TBindTable& bind, MathApi& a) {
  bind(a.cos, "cos");
  bind(a.missing, "korvane_no_such_function");
  bind(a.sin, "sin");  // still bound after the missing one
}

TLibraryPlaces MathLibrary() {
  return TLibraryPlaces{{testkit::SystemMathLibrary()}, {SystemLibraryFolder()}};
}

TEST(OptionalLibrary, OneAttemptBindsTheTableAndIsKept) {
  int asked = 0;
  TOptionalLibrary<MathApi> library(
      [&asked] {
        ++asked;
        return MathLibrary();
      },
      BindAvailable);
  EXPECT_FALSE(library.Loaded());  // nothing tried before the first need
  EXPECT_EQ(asked, 0);
  ASSERT_TRUE(library.Load().Ok()) << library.Load().Reason();
  EXPECT_TRUE(library.Load().Ok());
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(library.Loaded());
  EXPECT_EQ(library.Functions().cos(0.0), 1.0);
  EXPECT_EQ(library.Functions().sin(0.0), 0.0);
  EXPECT_NE(library.Opened().find(testkit::SystemMathLibrary()), std::string::npos);
}

TEST(OptionalLibrary, AMissingFunctionFailsTheLoadAndTheRestIsStillBound) {
  TOptionalLibrary<MathApi> library(MathLibrary, BindWithMissing);
  const Outcome& loaded = library.Load();
  ASSERT_FALSE(loaded.Ok());
  EXPECT_NE(loaded.Reason().find("korvane_no_such_function"), std::string::npos) << loaded.Reason();
  EXPECT_FALSE(library.Loaded());
  EXPECT_FALSE(library.Opened().empty());  // opened, not usable
  EXPECT_EQ(library.Functions().missing, nullptr);
  EXPECT_NE(library.Functions().sin, nullptr);
}

TEST(OptionalLibrary, ALibraryNotInItsFoldersIsNotOpenedAndSaysWhereItLooked) {
  testkit::TempDir dir;
  TOptionalLibrary<MathApi> library(
      [&dir] {
        return TLibraryPlaces{{"korvane-absent.lib"}, {dir.path() + testkit::Sep()}};
      },
      BindAvailable);
  const Outcome& loaded = library.Load();
  ASSERT_FALSE(loaded.Ok());
  EXPECT_TRUE(library.Opened().empty());
  EXPECT_EQ(loaded.Reason(), "absente de : " + dir.path() + testkit::Sep());
  EXPECT_FALSE(library.Load().Ok());  // the same answer, not a second attempt
}

}  // namespace
}  // namespace korvane::platform
