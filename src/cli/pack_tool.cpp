#include "cli/pack_tool.h"

#include <exception>
#include <fstream>
#include <string>

#include "cli/pack_make.h"
#include "cli/pack_options.h"
#include "cli/pack_paths.h"
#include "cli/pack_preview.h"
#include "cli/pack_session.h"
#include "cli/terminal_sink.h"
#include "packaging/archive_rules.h"
#include "packaging/package_lock.h"
#include "platform/native_path.h"
#include "profile/package_file.h"
#include "util/notices.h"

namespace parvelox::cli {
namespace {

// A package file that cannot be read would load as an empty description; say so instead.
bool CheckReadable(const std::string& packagePath, TerminalSink& sink) {
  if (std::ifstream(platform::PathFromUtf8(packagePath), std::ios::binary).is_open()) return true;
  sink.ShowError(TwoLines(packagePath, "を読み込めませんでした"));
  return false;
}

// A value the load could not keep whole would be saved as it was read, cut or with "?" in
// place of its bytes: the run stops before anything is written, naming each one.
bool CheckLoadedWhole(const std::string& packagePath, const PackageLoadReport& load,
                      TerminalSink& sink) {
  if (load.lost.empty()) return true;
  sink.ShowError(TwoLines(
      TwoLines(packagePath, "の次の値をそのままには読み込めないので、何も書き込まずに終了します"),
      LostValueLines(load)));
  return false;
}

std::string ArchiveToMake(const PackOptions& options, const AppState& state) {
  return options.noArchive ? "" : ArchivePathFor(options.archiveFile, state);
}

int Run(const PackOptions& options, TerminalSink& sink, std::ostream& out) {
  const std::string usageProblem = CheckPackageFile(options.packageFile);
  if (!usageProblem.empty()) {
    sink.ShowError(usageProblem);
    return kExitUsage;
  }
  const std::string packagePath = AbsolutePath(options.packageFile);
  if (!CheckReadable(packagePath, sink)) return kExitFailed;

  PackageLoadReport load;
  Session session = OpenPackageSession(packagePath, sink, load);
  if (!CheckLoadedWhole(packagePath, load, sink)) return kExitFailed;
  ApplyCreatorOptions(options, session.info);
  const std::string archivePath = ArchiveToMake(options, session.state);
  if (!options.noArchive) {
    const std::string archiveProblem = CheckArchivePath(archivePath, session);
    if (!archiveProblem.empty()) {
      sink.ShowError(archiveProblem);
      return kExitUsage;
    }
  }
  if (options.dryRun) return PreviewPackage(session, archivePath, sink, out);
  // Held until the run ends; a second command on the package is refused before it changes
  // anything.
  sink.SetPhase(RunPhase::kMaking);
  const PackageLock lock(session.state, sink);
  if (lock.Refused()) return kExitFailed;
  lock.RemoveStaleArchiveFiles(archivePath);
  return MakePackage(session, archivePath, sink, out);
}

}  // namespace

int RunPackTool(int argc, const char* const* argv, std::ostream& out, std::ostream& errors) {
  const ParsedCommandLine parsed = ParsePackCommandLine(argc, argv, out);
  TerminalSink sink(errors);
  if (!parsed.usageError.empty()) sink.ShowError(parsed.usageError);
  if (!parsed.options) return parsed.exitStatus;
  // The core reports its failures itself; anything that still escapes ends the run as a failure
  // with its reason, never as a crash.
  try {
    return Run(*parsed.options, sink, out);
  } catch (const std::exception& error) {
    sink.ShowError(error.what());
    return kExitFailed;
  }
}

}  // namespace parvelox::cli
