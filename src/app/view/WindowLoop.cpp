// The window's event loop stands in for the message loop: an FLTK time-out is
// the cycle timer, a stop request a request to close.
#include <FL/Fl.H>
#include <FL/fl_ask.H>

#include <functional>
#include <string>
#include <utility>

#include "app/view/KorvaneWindow.h"
#include "app/view/MainWindow.h"
#include "base/Win1252.h"

namespace korvane::view {

namespace {

// A time-out that comes while a report run waits for an external tool (the
// loop runs inside it then) tries again a little later.
constexpr double kBusyRetrySeconds = 1.0;
// Where the stop requests give no handle the loop can watch, it asks for them
// this often.
constexpr double kStopPollSeconds = 0.25;

// The hooks the window sets on the model and the shell hold code of this
// module, which is closed once the window is gone: they are put back on every
// way out.
class THookGuard {
 public:
  THookGuard(TFormKorvane& form, TStartupShell& shell)
      : form_(form), shell_(shell), showMessage_(shell.ShowMessage) {}
  ~THookGuard() {
    form_.View = nullptr;
    form_.ProcessMessages = nullptr;
    shell_.ShowMessage = std::move(showMessage_);
  }
  THookGuard(const THookGuard&) = delete;
  THookGuard& operator=(const THookGuard&) = delete;

 private:
  TFormKorvane& form_;
  TStartupShell& shell_;
  std::function<void(const std::string&)> showMessage_;
};

class TWindowLoop {
 public:
  TWindowLoop(TFormKorvane& form, platform::StopSignals& stop)
      : form_(form), stop_(stop), window_(form) {
    window_.OnGo = [this] { Go(); };
    window_.OnClose = [this] { Close(); };
  }

  int Run(TStartupShell& shell) {
    const THookGuard guard(form_, shell);
    form_.View = &window_;
    // While a check waits on an outside tool the window stays responsive; the
    // busy guards keep Go and the timer from starting a run inside it. The
    // pending events only: the wait keeps its own pace.
    form_.ProcessMessages = [] { Fl::check(); };
    shell.ShowMessage = [](const std::string& message) {
      fl_message_title("Korvane");
      fl_alert("%s", Win1252ToUtf8(message).c_str());
    };
    const TStartupResult started = FormCreate(form_, shell);
    if (!form_.TerminateRequested) {
      window_.Refresh();
      // Iconizing a window not yet shown maps it with the iconic initial state.
      window_.Window().position((Fl::w() - window_.Window().w()) / 2,
                                (Fl::h() - window_.Window().h()) / 2);
      window_.Window().iconize();
      if (started == TStartupResult::FirstTickRan) ArmTimer();
      const int wake = stop_.WakeDescriptor();
      if (wake >= 0)
        Fl::add_fd(wake, FL_READ, OnStopSignal, this);
      else
        Fl::add_timeout(kStopPollSeconds, PollStop, this);
      Fl::run();
      if (wake >= 0) Fl::remove_fd(wake);
      Fl::remove_timeout(PollStop, this);
      Fl::remove_timeout(OnTimer, this);
    }
    form_.View = nullptr;
    form_.ProcessMessages = nullptr;
    FormDestroy(form_);
    return form_.TerminateRequested ? 1 : 0;
  }

 private:
  bool Busy() const { return busy_ || form_.RunInProgress(); }

  void ArmTimer() {
    if (form_.TimerRun.Enabled) Fl::add_timeout(form_.TimerRun.Interval / 1000.0, OnTimer, this);
  }

  // One tick; the next is armed from its end, so ticks never overlap.
  static void OnTimer(void* self) {
    auto* me = static_cast<TWindowLoop*>(self);
    if (me->Busy()) {
      Fl::repeat_timeout(kBusyRetrySeconds, OnTimer, self);
      return;
    }
    me->busy_ = true;
    me->form_.TimerRunTimer();
    me->busy_ = false;
    me->window_.Refresh();
    me->AfterWork();
    if (!me->form_.TerminateRequested && me->window_.Window().shown()) me->ArmTimer();
  }

  // The Go button: one report run on what the last tick left, never a second
  // one inside a running one.
  void Go() {
    if (Busy()) return;
    busy_ = true;
    form_.bGoClick();
    busy_ = false;
    window_.Refresh();
    AfterWork();
  }

  void Close() {
    if (closed_) return;  // two stop signals, or a signal and a click
    // Closing during a run waits for the run to end: the window owns its state.
    if (Busy()) {
      closePending_ = true;
      return;
    }
    closed_ = true;
    FormClose(form_);
    window_.Window().hide();
  }

  void AfterWork() {
    if (form_.TerminateRequested)
      window_.Window().hide();
    else if (closePending_)
      Close();
  }

  static void OnStopSignal(FL_SOCKET, void* self) {
    auto* me = static_cast<TWindowLoop*>(self);
    if (me->stop_.Requested()) me->Close();
  }

  static void PollStop(void* self) {
    auto* me = static_cast<TWindowLoop*>(self);
    if (me->stop_.Requested())
      me->Close();
    else
      Fl::repeat_timeout(kStopPollSeconds, PollStop, self);
  }

  TFormKorvane& form_;
  platform::StopSignals& stop_;
  TMainWindow window_;
  bool busy_ = false;
  bool closePending_ = false;
  bool closed_ = false;
};

}  // namespace

int RunWindow(TFormKorvane& form, TStartupShell& shell, platform::StopSignals& stop) {
  TWindowLoop loop(form, stop);
  return loop.Run(shell);
}

}  // namespace korvane::view
