// TFormKorvane: the main window's state as a plain model, free of any toolkit.
// It owns the run state, the three data lists and the settings holders; the
// window (app/view) only shows it and forwards the user's actions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/StringList.h"
#include "checks/CheckRun.h"

namespace korvane {

// Settings holders and display items: what the window's controls hold.
struct TEdit {
  std::string Text;
};
struct TCheckBox {
  bool Checked = false;
};
struct TLabel {
  std::string Caption;
};
struct TProgressBar {
  int Max = 100;
  int Step = 1;
  int Position = 0;
  void StepIt() { Position = Max > 0 ? (Position + Step) % (Max + 1) : 0; }
};
struct TTimer {
  bool Enabled = false;
  int Interval = 60000;  // ms
};
// The configuration service's SOAP client: what its HTTP node announces itself
// as, and the proxy it goes through (empty: the system's own setting).
struct THTTPWebNode {
  std::string Agent;
  std::string Proxy;
};
struct THTTPRIO {
  THTTPWebNode HTTPWebNode;
};
struct TSMTPClient {
  std::string Host;
  int Port = 25;
};

// A status file as it was just published, for those that pass it on beyond
// the external directory. `Lines` are the file's lines up to the application
// line; the performance entries are kept apart, as name=value entries.
struct TPublishedStatus {
  std::string Name;    // the OutputFile's name, the status file's name
  std::string Colour;  // "green", "yellow" or "red"
  TDateTime Time;      // when it was assembled
  TStringList Lines;
  TStringList PerfData;
};

// The agent's own figures since start-up.
struct TAgentFigures {
  uint64_t Ticks = 0;               // ticks of the timer cycle that ended
  double LastTickSeconds = 0;       // how long the last of them took
  uint64_t StatusFilesWritten = 0;  // status files put in place
  uint64_t ForwardingFailures = 0;  // a status file that could not be passed on
};

class TStatusPage;  // app/status/StatusPage.h

// What the model asks of a window, when there is one.
class IFormView {
 public:
  virtual ~IFormView() = default;
  // The lists or labels changed: show them (called at a few points of a run).
  virtual void Refresh() = 0;
};

// The run state and the check lists come from TCheckRun (checks/CheckRun.h);
// ListBoxValidation and ListBoxPerfData are shown by the window like the others.
class TFormKorvane : public TCheckRun {
 public:
  // --- Components --------------------------------------------------------
  TEdit EditBB_Host, EditBB_ExternalPath, EditBB_WebProxy;
  TCheckBox cbResultEmail, cbResultWebService;
  TLabel LabelLastExecution, LabelNextExecution;
  TProgressBar ProgressBar1;
  TTimer TimerRun;
  TStringList ListBoxReturn;  // result lines of the group being processed
  // The lines of the last status file published, whole: the window shows
  // them once the run has emptied ListBoxReturn, rather than a blank list.
  TStringList LastPublished;
  TSMTPClient SMTPSendResult;
  THTTPRIO HTTPBuilder;
  std::string Caption = "Korvane";

  // --- The program around the model -------------------------------------
  // The executable's path and directory, beside which the settings and the
  // check configuration files lie, come from support/Application.h.

  // Application.Terminate: the program ends when control returns to its loop.
  void Terminate() { TerminateRequested = true; }
  bool TerminateRequested = false;
  // Report runs since start-up that logged an error (a run ended by one, or a
  // status file that could not take its place); a single tick's exit status
  // tells a run with errors from a clean one by it.
  int ReportRunErrors = 0;
  TAgentFigures Figures;

  // Operations of other subsystems, installed by them at start-up. Empty hooks
  // do nothing: configuration synchronisation and result forwarding are off.
  std::function<void(TFormKorvane&, bool AllowUpload)> VerificationFichierConfig;
  // With keepFile the e-mail leaves the file for the service's forwarding.
  std::function<void(TFormKorvane&, const std::string& path, bool keepFile)> SendResultViaEmail;
  std::function<void(TFormKorvane&, const std::string& path)> SendResultViaWebService;
  // The dry run: status files go to PrintStatusFile instead of the external
  // directory, and nothing is forwarded, synchronised or created beside the
  // program (no placeholder, no renamed first configuration).
  bool DryRun = false;
  // False when the bytes could not all be written: an error of the run.
  std::function<bool(const std::string& path, const std::string& bytes)> PrintStatusFile;
  // Called, in order, for each status file put in place, before it is
  // forwarded (forwarding may take the file away).
  std::vector<std::function<void(TFormKorvane&, const TPublishedStatus&)>> OnStatusPublished;
  // Called, in order, at the end of each tick, its figures counted.
  std::vector<std::function<void(TFormKorvane&)>> OnTickEnded;
  // The status page, when it is on: it runs until the form lets it go.
  std::shared_ptr<TStatusPage> StatusPage;
  IFormView* View = nullptr;

  // --- Operations --------------------------------------------------------
  void bGoClick();                          // the report run over ConfigFileName
  bool RunTestGroup(pugi::xml_node group);  // true when a test really ran
  void ReadEmailSettings(pugi::xml_node element);
  bool FaireTest(pugi::xml_node test);  // the test execution step
  void TimerRunTimer();                 // one tick of the cycle
  bool RunInProgress() const { return runDepth_ > 0; }

 private:
  void PublishStatusFile(const std::string& name);
  void RunConfigFile(bool allowUpload);  // fresh holidays, synchronisation, report run
  void RefreshView();

  int runDepth_ = 0;
};

// The worst colour word ("green", "yellow", "red") of a group's result lines.
std::string StatusColour(const TStringList& lines);

}  // namespace korvane
