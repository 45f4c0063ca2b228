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
#include "packaging/package_checks.h"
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
// place of its bytes, and a row the registry refused would not be saved at all: the run stops
// before anything is written, naming each one. So does a file in UTF-8 without its mark, whose
// every text was read as Shift_JIS.
bool CheckLoadedWhole(const std::string& packagePath, const PackageLoadReport& load,
                      TerminalSink& sink) {
  if (load.KeptWhole()) return true;
  sink.ShowError(NotKeptWholeText(packagePath, load));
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
  // The rows the load leaves out are named by CheckLoadedWhole, each with its key.
  SilentSink rowRefusals;
  Session session = OpenPackageSession(packagePath, rowRefusals, load);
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
  // From here on a refusal fails the run; the dry run refuses what the real run would.
  sink.SetPhase(RunPhase::kMaking);
  if (!CheckPackageBeforeWriting(session, sink)) return kExitFailed;
  if (options.dryRun) return PreviewPackage(session, archivePath, sink, out);
  // Held until the run ends; a second command on the package is refused before it changes
  // anything.
  const PackageLock lock(session.state, sink);
  if (lock.Refused()) return kExitFailed;
  lock.RemoveStaleArchiveFiles(archivePath);
  return MakePackage(session, archivePath, sink, out);
}

// Output that could not be written (a full disk, a closed pipe) fails the run: a script would act
// on a summary or a dry run it never got.
int WithOutputWritten(int status, std::ostream& out, std::ostream& errors) {
  out.flush();
  if (!out) errors << "エラー: 標準出力に書き込めませんでした\n";
  errors.flush();
  if (out && errors) return status;
  return status == kExitMade ? kExitFailed : status;
}

int RunTool(int argc, const char* const* argv, std::ostream& out, std::ostream& errors) {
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

}  // namespace

int RunPackTool(int argc, const char* const* argv, std::ostream& out, std::ostream& errors) {
  return WithOutputWritten(RunTool(argc, argv, out, errors), out, errors);
}

}  // namespace parvelox::cli
