#include "app/RunLoop.h"

#include "logging/uApplicationLogger.h"

namespace korvane {
namespace {

constexpr int kOnceWithErrors = 3;

// Nobody watches a window that is not there: without loggers, errors go to
// standard error for as long as the agent runs so.
class TStandardErrorFallback {
 public:
  TStandardErrorFallback() { AppLogger().SetStandardErrorFallback(true); }
  ~TStandardErrorFallback() { AppLogger().SetStandardErrorFallback(false); }
  TStandardErrorFallback(const TStandardErrorFallback&) = delete;
  TStandardErrorFallback& operator=(const TStandardErrorFallback&) = delete;
};

}  // namespace

int RunHeadless(TFormKorvane& form, TStartupShell& shell, TRunMode mode, const TIdleWait& idle) {
  const TStandardErrorFallback fallback;
  const TStartupResult started = FormCreate(form, shell);
  int status = 0;
  if (started == TStartupResult::StartupError) {
    status = 2;
  } else if (!form.TerminateRequested && mode == TRunMode::Continuous) {
    // The tick disables the timer while it works and enables it at its end; a
    // tick that leaves it disabled has asked the application to terminate.
    while (!form.TerminateRequested && form.TimerRun.Enabled) {
      if (idle(form.TimerRun.Interval)) break;
      form.TimerRunTimer();
    }
  }
  if (form.TerminateRequested) {
    status = 1;
  } else if (status == 0) {
    // The end the user asked for, as when the window is closed. A requested
    // termination ends the program without closing its window.
    FormClose(form);
    // A single tick answers for its report runs; a long-running agent is only
    // stopped, its errors are in its log.
    if (mode == TRunMode::Once && form.ReportRunErrors > 0) status = kOnceWithErrors;
  }
  FormDestroy(form);
  return status;
}

}  // namespace korvane
