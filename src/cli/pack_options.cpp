#include "cli/pack_options.h"

#include <CLI/CLI.hpp>
#include <string_view>

#include "build_info.h"

namespace parvelox::cli {
namespace {

constexpr const char* kProgramName = "parvelox-pack";

void DefineOptions(CLI::App& app, PackOptions& options) {
  app.set_version_flag("--version", VersionText(), "Print the version and exit");
  app.add_option("PACKAGE", options.packageFile, "The package file (.pvx) to make")
      ->type_name("FILE.pvx");
  CLI::Option* noArchive =
      app.add_flag("--no-archive", options.noArchive,
                   "Write the information file and gather the package folder, but make no archive");
  app.add_option("--archive", options.archiveFile,
                 "The archive to make (default: the package file's path with .lzh); an archive "
                 "of that name is replaced")
      ->type_name("FILE")
      ->excludes(noArchive);
  app.add_flag("--dry-run", options.dryRun,
               "Write nothing: print the information file as it would be written and each file "
               "that would be gathered, marking those that are missing");
  app.add_option("--name", options.creatorName,
                 "The creator's name (default: from the settings file)")
      ->type_name("TEXT");
  app.add_option("--url", options.creatorUrl,
                 "The creator's web address (default: from the settings file)")
      ->type_name("TEXT");
  app.add_option("--email", options.creatorEmail,
                 "The creator's e-mail address (default: from the settings file)")
      ->type_name("TEXT");
}

void DescribeExitStatus(CLI::App& app) {
  app.footer(
      "Exit status: 0 when everything was made, 1 when a command refused or failed, 2 for wrong "
      "usage.\nMessages go to standard error, prefixed by \"エラー: \" or \"警告: \".");
}

// "/?", as Windows users ask every console program for its help; it is never a package file.
bool AsksForHelp(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "/?") return true;
  return false;
}

}  // namespace

std::string VersionText() {
  return std::string(kProgramName) + " " + std::to_string(kVersionMajor) + "." +
         std::to_string(kVersionMinor);
}

ParsedCommandLine ParsePackCommandLine(int argc, const char* const* argv, std::ostream& out,
                                       std::ostream& errors) {
  PackOptions options;
  CLI::App app(
      "Makes the information file, the package folder and the LHA archive of a "
      "package file, as the window's commands do.",
      kProgramName);
  DefineOptions(app, options);
  DescribeExitStatus(app);
  // CLI11 takes "/name" for an option on Windows; there it is a path, as everywhere.
  app.allow_windows_style_options(false);
  try {
    if (AsksForHelp(argc, argv)) throw CLI::CallForHelp();
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      app.exit(error, out, errors);
      return {std::nullopt, kExitMade};
    }
    errors << "エラー: " << error.what() << "\n"
           << "使い方は " << kProgramName << " --help で表示されます\n";
    return {std::nullopt, kExitUsage};
  }
  return {options, kExitMade};
}

}  // namespace parvelox::cli
