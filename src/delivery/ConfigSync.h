// Keeps a check configuration file in step with the configuration service's
// copy: at most once per ten-minute slot of the day, the newer of the two wins
// (the station's copy only when uploading is allowed). Errors never leave
// these operations: they are logged.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "base/DateTime.h"
#include "config/RunState.h"
#include "delivery/uKorvane_ConfigCheckerIntf.h"

namespace korvane {

// Gives the service's interface for the calls about to be made, or nullptr
// when none can be had. Asked anew by each operation below.
using TConfigServiceSource = std::function<std::unique_ptr<IKorvane_ConfigChecker>()>;

// What is said when the source gives no service.
inline constexpr const char* kServiceUnreachable = "WebKorvane n'est pas accessible";

// The service the source gives; raises an Exception saying
// kServiceUnreachable when it gives none.
std::unique_ptr<IKorvane_ConfigChecker> ReachService(const TConfigServiceSource& source);

// The file system's date form of a local date-time: the seconds rounded down
// to an even number, no milliseconds. Both sides of a comparison are reduced
// to it.
TDateTime FileSystemDateForm(TDateTime localTime);

// True when `runTime` and `previousRunTime` fall in different ten-minute slots
// of the day (00:00-00:09, 00:10-00:19, ...): the synchronisation acts then.
bool NewSyncSlot(TDateTime runTime, TDateTime previousRunTime);

// The local file's date in the file system's form; none when it is missing.
std::optional<TDateTime> LocalConfigFileDate(const std::string& path);

// Compares the dates of ConfigFileName and of the service's copy and moves the
// newer one over (see the file's header). After a download attempt,
// LastResults is emptied and PreviousRunTime set back to the start-up sentinel,
// so that every test and output of this tick's report run is due. A service
// date before 1980-01-01 (the first date every file system holds) or more than
// a day ahead of the station's clock is an error of the comparison: nothing
// moves and no date is given to the file, here and after either transfer.
void VerificationFichierConfig(TRunState& state, bool AllowUpload,
                               const TConfigServiceSource& ConfigService);

// Replaces ConfigFileName by the service's copy and gives it the service's
// date. The new content is written under a temporary name beside the file and
// renamed over it, so a failure never leaves a half-written file; a copy that
// is empty or is not well-formed XML is refused and the local file kept.
void DownloadConfigFile(const TRunState& state, const TConfigServiceSource& ConfigService);

// Sends ConfigFileName to the service and gives it the date the service then
// reports for its copy.
void UploadConfigFile(const TRunState& state, const TConfigServiceSource& ConfigService);

}  // namespace korvane
