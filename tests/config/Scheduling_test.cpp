/*
 * Checks both IsTestScheduled's verdict and the ScheduleNote it leaves, with one parameterised
 * case per rule. Each ScheduleCase fills a TRunState with the group's window, run time, days and
 * holiday setting, installs a fixed clock, parses the Test element's attributes and compares the
 * result. Builder methods return changed copies, so a case states only what differs from the
 * defaults. Separate tests check that unreadable day ranges and run times throw, and what
 * DayRangeText writes.
 */
#include "config/Scheduling.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "config/RunState.h"
#include "fakes/FakeClock.h"
#include "platform/Clock.h"

namespace korvane {
namespace {

// The note is preset to this text, so a case expecting it proves the verdict left the note alone.
constexpr const char* kUnchanged = "(inchangé)";

// One verdict: the test element, the group's settings, the clock and the two
// tick starts, and what IsTestScheduled must answer.
struct ScheduleCase {
  const char* name;
  const char* test;  // attributes of the Test element
  const char* now;
  bool runs;
  const char* note = kUnchanged;  // the note left behind
  const char* groupStart = "00:00:00";
  const char* groupStop = "23:59:59";
  const char* groupRunAt = "";
  const char* groupDays = "1-7";
  // Left null, PreviousRunTime keeps its default, which the cases treat as the first tick after
  // start-up.
  const char* previous = nullptr;  // nullptr: the start-up sentinel
  const char* current = nullptr;   // nullptr: the clock's time
  double extraSeconds = 0.0;       // added to the clock

  // Each builder copies *this and changes one thing, so calls chain, as in
  // Case(...).Window("22:00", "06:00").
  ScheduleCase Window(const char* s, const char* e) const {
    ScheduleCase c = *this;
    c.groupStart = s;
    c.groupStop = e;
    return c;
  }
  ScheduleCase GroupRunAt(const char* a) const {
    ScheduleCase c = *this;
    c.groupRunAt = a;
    return c;
  }
  ScheduleCase GroupDays(const char* d) const {
    ScheduleCase c = *this;
    c.groupDays = d;
    return c;
  }
  ScheduleCase Ticks(const char* prev, const char* cur = nullptr) const {
    ScheduleCase c = *this;
    c.previous = prev;
    c.current = cur;
    return c;
  }
  ScheduleCase Plus(double seconds) const {
    ScheduleCase c = *this;
    c.extraSeconds = seconds;
    return c;
  }
};

// Fills only the first five members; the rest keep their defaults: whole day, every day, no group
// run time, no previous tick and no extra seconds.
ScheduleCase Case(const char* name, const char* test, const char* now, bool runs,
                  const char* note = kUnchanged) {
  return ScheduleCase{name, test, now, runs, note};
}

class SchedulingTest : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(SchedulingTest, Verdict) {
  const ScheduleCase& c = GetParam();
  TRunState form;
  form.RunStart = StrToTime(c.groupStart);
  form.RunStop = StrToTime(c.groupStop);
  form.RunAt = c.groupRunAt;
  form.RunDays = c.groupDays;
  // Holidays are refused at group level unless the test's runholidays says otherwise.
  form.RunHolidays = "false";
  // Entries are date=name; the name ends up in the note, as in "Non testé car férié: Noël".
  form.Holidays.Add("2024-12-25=Noël");
  form.ScheduleNote = kUnchanged;
  // TDateTime counts days, so seconds are divided by 86400: 0.5 s becomes about 5.8e-6 of a day.
  platform::FakeClock clock(StrToDateTime(c.now) + c.extraSeconds / 86400.0);
  platform::ScopedClock scoped(clock);
  if (c.previous) form.PreviousRunTime = StrToDateTime(c.previous);
  // RunTime is the current tick's start; the run-time cases show that it decides, not the clock.
  form.RunTime = c.current ? StrToDateTime(c.current) : clock.Now();

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string((std::string("<Test ") + c.test + "/>").c_str()));
  // The window admits times after its start up to and including its stop. For 22:00 to 06:00,
  // 22:00 is out and 06:00 is in. Midnight and 23:59:59.5 fall outside the default day, while
  // equal ends cover the whole day. A test window needs both ends readable; otherwise the group's
  // applies.
  EXPECT_EQ(IsTestScheduled(form, doc.child("Test")), c.runs);
  EXPECT_EQ(form.ScheduleNote, c.note);
}

// 2024-12-18 is a Wednesday, 2024-12-21 a Saturday, 2024-12-23 a Monday,
// 2024-12-25 a Wednesday listed as a holiday.
const ScheduleCase kCases[] = {
    // Daily window.
    Case("DefaultWindowAtNoon", "", "2024-12-18 12:00", true),
    Case("DefaultWindowLastHalfSecond", "", "2024-12-18 23:59:59", false,
         "Testé entre 00:00:00 et 23:59:59")
        .Plus(0.5),
    Case("DefaultWindowAtMidnightExactly", "", "2024-12-18 00:00", false,
         "Testé entre 00:00:00 et 23:59:59"),
    Case("NightWindowEvening", "", "2024-12-18 23:30", true).Window("22:00", "06:00"),
    Case("NightWindowSmallHours", "", "2024-12-18 03:00", true).Window("22:00", "06:00"),
    Case("NightWindowNoon", "", "2024-12-18 12:00", false, "Testé entre 22:00:00 et 06:00:00")
        .Window("22:00", "06:00"),
    Case("NightWindowOpenExcluded", "", "2024-12-18 22:00", false,
         "Testé entre 22:00:00 et 06:00:00")
        .Window("22:00", "06:00"),
    Case("NightWindowCloseIncluded", "", "2024-12-18 06:00", true).Window("22:00", "06:00"),
    Case("EqualEndsAtStart", "", "2024-12-18 08:00", true).Window("08:00", "08:00"),
    Case("EqualEndsEvening", "", "2024-12-18 20:00", true).Window("08:00", "08:00"),
    Case("EqualEndsSmallHours", "", "2024-12-18 03:00", true).Window("08:00", "08:00"),
    Case("TestWindowOverridesGroup", R"(runstart="10:00" runstop="11:00")", "2024-12-18 12:00",
         false, "Testé entre 10:00:00 et 11:00:00"),
    Case("TestWindowNeedsBothEnds", R"(runstart="13:00")", "2024-12-18 12:00", true),
    Case("UnreadableTestWindowFallsBack", R"(runstart="10:00" runstop="onze")", "2024-12-18 12:00",
         true),
    // Fixed run time.
    Case("RunAtFiresBetweenTicks", R"(runat="08:00")", "2024-12-18 08:00:42", true)
        .Ticks("2024-12-18 07:59:42"),
    Case("RunAtTickBefore", R"(runat="08:00")", "2024-12-18 07:59:42", false, "Testé à 08:00")
        .Ticks("2024-12-18 07:58:42"),
    Case("RunAtTickAfter", R"(runat="08:00")", "2024-12-18 08:01:42", false, "Testé à 08:00")
        .Ticks("2024-12-18 08:00:42"),
    Case("RunAtAcrossMidnightNeverFires", R"(runat="00:00:10")", "2024-12-18 00:00:40", false,
         "Testé à 00:00:10")
        .Ticks("2024-12-17 23:59:40"),
    Case("RunAtOnPreviousTickStart", R"(runat="08:00")", "2024-12-18 08:01", false, "Testé à 08:00")
        .Ticks("2024-12-18 08:00"),
    Case("RunAtFirstTickPast", R"(runat="08:00")", "2024-12-18 09:30", true),
    Case("RunAtFirstTickNotYet", R"(runat="10:00")", "2024-12-18 09:30", false, "Testé à 10:00"),
    Case("RunAtFromGroupIgnoresWindow", "", "2024-12-18 09:30", true)
        .Window("10:00", "11:00")
        .GroupRunAt("08:00"),
    Case("EmptyTestRunAtHidesGroups", R"(runat="")", "2024-12-18 09:30", true).GroupRunAt("10:00"),
    Case("RunAtUsesTickStartsNotClock", R"(runat="08:00")", "2024-12-18 12:00", false,
         "Testé à 08:00")
        .Ticks("2024-12-18 08:01", "2024-12-18 08:02"),
    // Holidays.
    Case("HolidayRefused", "", "2024-12-25 12:00", false, "Non testé car férié: Noël"),
    Case("HolidayUpperCaseFalse", R"(runholidays="FALSE")", "2024-12-25 12:00", false,
         "Non testé car férié: Noël"),
    Case("HolidayRunsWhenTrue", R"(runholidays="true")", "2024-12-25 12:00", true),
    Case("HolidayRunsWhenNo", R"(runholidays="no")", "2024-12-25 12:00", true),
    Case("HolidayRunsWhenEmpty", R"(runholidays="")", "2024-12-25 12:00", true),
    Case("HolidayHidesDayRange", R"(rundays="1-2")", "2024-12-25 12:00", false,
         "Non testé car férié: Noël"),
    // Week days.
    Case("WorkingDaysOnSaturday", R"(rundays="1-5")", "2024-12-21 12:00", false,
         "Testé  du(des) jour(s) =>1 À 5"),
    Case("CommaRangeOnSaturday", R"(rundays="1,5")", "2024-12-21 12:00", false,
         "Testé  du(des) jour(s) =>1 À 5"),
    Case("WorkingDaysOnMonday", R"(rundays="1-5")", "2024-12-23 12:00", true),
    Case("ReversedRangeSaturday", R"(rundays="6-2")", "2024-12-21 12:00", false,
         "Testé  du(des) jour(s) =>6 À 2"),
    Case("ReversedRangeMonday", R"(rundays="6-2")", "2024-12-23 12:00", false,
         "Testé  du(des) jour(s) =>6 À 2"),
    Case("GroupDaysApply", "", "2024-12-21 12:00", false, "Testé  du(des) jour(s) =>1 À 5")
        .GroupDays("1-5"),
    Case("DayRangeHidesWindow", R"(rundays="1-5" runstart="10:00" runstop="11:00")",
         "2024-12-21 12:00", false, "Testé  du(des) jour(s) =>1 À 5"),
    // Waiting date.
    Case("WaitUntilFuture", R"(WaitUntil="2024-12-19 08:30")", "2024-12-18 12:00", false,
         "Non testé jusqu'à 2024-12-19 08:30:00"),
    Case("WaitUntilDateOnly", R"(WaitUntil="2024-12-20")", "2024-12-18 12:00", false,
         "Non testé jusqu'à 2024-12-20"),
    Case("WaitUntilReachedIsNotLater", R"(WaitUntil="2024-12-18 12:00")", "2024-12-18 12:00", false,
         "Non testé jusqu'à 2024-12-18 12:00:00"),
    Case("WaitUntilPast", R"(WaitUntil="2024-12-18 11:59")", "2024-12-18 12:00", true),
    Case("WaitUntilUnreadableIgnored", R"(WaitUntil="demain")", "2024-12-18 12:00", true),
    Case("WaitUntilHidesHoliday", R"(WaitUntil="2024-12-26")", "2024-12-25 12:00", false,
         "Non testé jusqu'à 2024-12-26"),
};

// Cases take their names from the name field. A run time fires when it lies between the previous
// tick start (excluded) and the current one, never across midnight, and on the first tick once it
// is past; it overrides the window. Only "false", in any case, refuses holidays. Holidays are
// checked before days, and days before the window. WaitUntil must be strictly earlier than now, is
// checked before holidays, and gains seconds in the note when it has a time.
INSTANTIATE_TEST_SUITE_P(Cases, SchedulingTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Settings that cannot be read are errors of the test, whatever the day.
TEST(SchedulingErrors, MalformedDaysAndUnreadableRunAtThrow) {
  // Whole day, every day, on a Monday, so only the unreadable attribute can make the call fail.
  TRunState form;
  form.RunStart = StrToTime("00:00:00");
  form.RunStop = StrToTime("23:59:59");
  form.RunDays = "1-7";
  form.RunHolidays = "false";
  platform::FakeClock clock(StrToDateTime("2024-12-23 12:00"));  // a Monday
  platform::ScopedClock scoped(clock);
  form.RunTime = clock.Now();
  // Each attribute is unreadable: a range missing an end or holding a letter, an empty rundays, a
  // run time with a letter, or an hour of 25.
  for (const char* attrs :
       {R"(rundays="1-")", R"(rundays="a-5")", R"(rundays="1-x")", R"(rundays="7-x")",
        R"(rundays="")", R"(runat="8h00")", R"(runat="25:00")"}) {
    SCOPED_TRACE(attrs);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string((std::string("<Test ") + attrs + "/>").c_str()));
    EXPECT_THROW(IsTestScheduled(form, doc.child("Test")), EConvertError);
  }
}

// The whole week gives no text, whether written with a dash or a comma; any other range gives both
// digits. The refusal note puts this after "Testé ", hence the double space in "Testé  du(des)
// jour(s) =>1 À 5".
TEST(DayRangeText, WholeWeekIsEmptyElseBothDigits) {
  EXPECT_EQ(DayRangeText("1-7"), "");
  EXPECT_EQ(DayRangeText("1,7"), "");
  EXPECT_EQ(DayRangeText("1-5"), " du(des) jour(s) =>1 À 5");
  EXPECT_EQ(DayRangeText("2-7"), " du(des) jour(s) =>2 À 7");
  EXPECT_EQ(DayRangeText("6-2"), " du(des) jour(s) =>6 À 2");
}

}  // namespace
}  // namespace korvane
