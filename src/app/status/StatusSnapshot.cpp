/*
 * Builds the immutable snapshots that the status page reads. TPublishedGroups keeps the last
 * record of each group, and TakeSnapshot copies the form's captions, timer state, lists and
 * figures together with the groups, log tail and error count it is given. Only the copy is shared,
 * so the model itself is never shared.
 */
#include "app/status/StatusSnapshot.h"

#include <utility>

namespace korvane {

void TPublishedGroups::Record(const TPublishedStatus& status) {
  // A linear search by Name, so a group republished keeps its first position.
  for (TPublishedStatus& held : groups_)
    if (held.Name == status.Name) {
      held = status;
      return;
    }
  groups_.push_back(status);
}

std::shared_ptr<const TStatusSnapshot> TakeSnapshot(const TFormKorvane& form,
                                                    const TPublishedGroups& groups,
                                                    std::vector<std::string> logTail,
                                                    uint64_t errorLines) {
  auto snapshot = std::make_shared<TStatusSnapshot>();
  snapshot->Caption = form.Caption;
  snapshot->Host = form.EditBB_Host.Text;
  snapshot->LastRun = form.LabelLastExecution.Caption;
  snapshot->NextRun = form.LabelNextExecution.Caption;
  // The tick is taken as running whenever the cycle timer is disabled.
  snapshot->TickRunning = !form.TimerRun.Enabled;
  snapshot->Groups = groups.All();
  snapshot->Validation = form.ListBoxValidation.Items();
  // The tail is taken by value and moved in, so the caller's vector is not copied again.
  snapshot->LogTail = std::move(logTail);
  snapshot->Figures = form.Figures;
  snapshot->ErrorLines = errorLines;
  return snapshot;
}

}  // namespace korvane
