#include "app/Korvane01.h"

#include "platform/FileSystem.h"

namespace korvane {

TFormKorvane::TFormKorvane(std::string exePath) : exePath_(std::move(exePath)) {
  const size_t slash = exePath_.find_last_of("/\\");
  SetExeDir(slash == std::string::npos ? std::string() : exePath_.substr(0, slash + 1));
}

void TFormKorvane::SetExeDir(std::string dir) {
  if (!dir.empty() && dir.back() != platform::kPathDelim && dir.back() != '\\')
    dir += platform::kPathDelim;
  exeDir_ = std::move(dir);
}

void TFormKorvane::RefreshView() {
  if (View) View->Refresh();
}

}  // namespace korvane
