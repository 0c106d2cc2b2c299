// Program entry. With a display the agent is a minimised window; without one,
// or with --headless, the same model runs as a background agent; --once runs
// start-up and a single tick, for cron jobs and checks of an installation.
// --check-config, --version and --help answer and end without starting.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/ConfigCheck.h"
#include "app/Korvane01.h"
#include "app/RunLoop.h"
#include "app/Startup.h"
#include "app/view/ViewModule.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/StopSignals.h"
#include "platform/SystemText.h"
#include "support/Application.h"
#include "support/FileInfo.h"
#include "support/Global_Utils.h"

namespace {

bool HasFlag(const std::vector<std::string>& args, const char* flag) {
  for (const std::string& a : args)
    if (a == flag) return true;
  return false;
}

// Every option and setting, one line each.
constexpr const char* kUsage =
    "Usage : korvane [OPTION] [host=HÔTE] [dir=RÉPERTOIRE] [webproxy=PROXY]\n"
    "Agent de surveillance : lance chaque minute les tests des fichiers de configuration\n"
    "et écrit un fichier de statut Big Brother par groupe de sortie.\n"
    "\n"
    "Options :\n"
    "  --headless                 sans fenêtre, même avec un affichage (service, tâche)\n"
    "  --once                     démarrage et un seul cycle, puis fin (sans fenêtre)\n"
    "  --once --print             essai : un cycle dont les fichiers de statut vont sur la\n"
    "                             sortie standard ; rien n'est écrit, envoyé ni synchronisé\n"
    "  --check-config [FICHIER]   vérifie les fichiers (par défaut ceux que l'agent lit) ;\n"
    "                             un problème par ligne fichier:ligne:colonne: message,\n"
    "                             statut 0 sans problème, 1 sinon\n"
    "  --version                  affiche la version du programme\n"
    "  --help                     affiche cette aide\n"
    "\n"
    "Réglages de la ligne de commande (remplacent ceux du fichier .ini) :\n"
    "  host=HÔTE                  nom Big Brother du poste (fichier de configuration HÔTE.xml)\n"
    "  dir=RÉPERTOIRE             répertoire externe des fichiers de statut\n"
    "  webproxy=PROXY             proxy HTTP du service de configuration (vide : celui du "
    "système)\n"
    "\n"
    "Fichier korvane.ini, à côté du programme :\n"
    "  [Config] host, dir, webproxy            comme sur la ligne de commande\n"
    "  [Delivery] ConfigServiceHost            hôte du service de configuration\n"
    "  [Delivery] ResultMailFrom, ResultMailTo adresses de l'envoi des résultats par courriel\n"
    "  [Delivery] BBServer                     serveur Big Brother (HÔTE ou HÔTE:PORT, 1984 par\n"
    "                                          défaut) qui reçoit aussi chaque fichier de statut\n"
    "  [StatusPage] Listen                     page d'état et métriques sur 127.0.0.1:PORT "
    "(vide : aucune)\n"
    "  [Database] DatabaseUserPassword         mot de passe des utilisateurs des bases\n"
    "  [Database] DatabaseAdminPassword        mot de passe de l'administrateur Firebird\n"
    "  [Database] DatabaseAdminFallbackPassword  mot de passe de secours de l'administrateur\n"
    "  [Database] DatabaseAdminLegacyAuth      1 : ancienne authentification pour "
    "l'administrateur\n"
    "\n"
    "Variables d'environnement (priment sur [Database]) :\n"
    "  KORVANE_DATABASE_USER_PASSWORD, KORVANE_DATABASE_ADMIN_PASSWORD,\n"
    "  KORVANE_DATABASE_ADMIN_FALLBACK_PASSWORD, KORVANE_DATABASE_ADMIN_LEGACY_AUTH\n"
    "\n"
    "Fichiers, à côté du programme : all_clients.xml, HÔTE.xml (ou korvane_config.xml au\n"
    "premier démarrage), AppLogger.xml (journaux), korvane.ini.\n";

// The files named after --check-config: the arguments that are neither an
// option nor a setting.
std::vector<std::string> FilesToCheck(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  bool after = false;
  for (const std::string& a : args) {
    if (a == "--check-config") {
      after = true;
      continue;
    }
    const bool setting =
        a.rfind("host=", 0) == 0 || a.rfind("dir=", 0) == 0 || a.rfind("webproxy=", 0) == 0;
    if (after && !setting && a.rfind("--", 0) != 0) files.push_back(a);
  }
  return files;
}

// The dry run's output: each status file as its bytes, after a line that names
// it; an empty line between two files.
bool PrintStatusFile(const std::string& path, const std::string& bytes) {
  static bool first = true;
  const std::string head = (first ? "" : "\r\n") + std::string("==> ") + path + " <==\r\n";
  first = false;
  return korvane::platform::WriteStandardOutputBytes(head + bytes);
}

void Print(const std::string& text) {
  std::fputs(korvane::platform::ToSystemCodePage(text).c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korvane;
  // Arguments arrive in the system's encoding; inside they are Windows-1252.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(platform::FromSystemCodePage(argv[i]));
  SetCommandLine(args);
  SetApplicationTitle("Korvane");
  const bool once = HasFlag(args, "--once");
  const bool print = HasFlag(args, "--print");
  const bool headless = once || HasFlag(args, "--headless");
  // Every mode but the window is a command: it answers on the console it was
  // typed in, if any.
  const bool command = headless || HasFlag(args, "--help") || HasFlag(args, "--version") ||
                       HasFlag(args, "--check-config");
  if (command) platform::UseStartingConsole();
  if (HasFlag(args, "--help")) {
    Print(kUsage);
    return 0;
  }
  if (HasFlag(args, "--version")) {
    Print("korvane " + GetFileVersionString(ApplicationExeName()) + "\n");
    return 0;
  }
  if (HasFlag(args, "--check-config")) return RunConfigCheck(FilesToCheck(args));
  if (print && !once) {
    std::fputs(platform::ToSystemCodePage("korvane: --print ne s'emploie qu'avec --once\n").c_str(),
               stderr);
    return 2;
  }
  // The executable's path, asked of the system now, before an upgrade can
  // replace the file: the configuration lies beside it, wherever the program
  // is started from.
  static_cast<void>(ApplicationExeName());
  // A log or status file that meets a size limit is a write error the agent
  // reports and survives, as on a full disk.
  platform::FailWritesPastFileSizeLimit();

  // Stop requests are held from here to the very end of the process, never
  // delivered: the program ends its own way, and its loggers, which outlive
  // main, still write their last lines. The holder is therefore never freed
  // (held by a static, so that a leak check sees it still in use).
  static platform::StopSignals& stop = *new platform::StopSignals;
  TFormKorvane form;
  form.DryRun = print;
  form.PrintStatusFile = PrintStatusFile;
  TStartupShell shell;
  if (!headless)
    if (const std::optional<int> status = view::RunInWindow(form, shell, stop)) return *status;

  shell.ShowMessage = [](const std::string& message) {
    std::fprintf(stderr, "%s\n", platform::ToSystemCodePage(message).c_str());
  };
  return RunHeadless(form, shell, once ? TRunMode::Once : TRunMode::Continuous,
                     [](int ms) { return stop.Wait(ms); });
}
