#include "cli/pack_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <sstream>
#include <string_view>
#include <vector>

#include "build_info.h"
#include "util/line_break.h"
#include "util/notices.h"

namespace parvelox::cli {
namespace {

constexpr const char* kProgramName = "parvelox-pack";

void DefineOptions(CLI::App& app, PackOptions& options) {
  app.set_version_flag("--version", VersionText(), "Print the version and exit");
  // Not marked as required: without PACKAGE the parse succeeds, packageFile stays empty, and
  // CheckPackageFile refuses it later.
  app.add_option("PACKAGE", options.packageFile, "The package file (.pvx) to make")
      ->type_name("FILE.pvx");
  CLI::Option* noArchive =
      app.add_flag("--no-archive", options.noArchive,
                   "Write the information file and gather the package folder, but make no archive");
  // Left out, the field stays nullopt and ArchivePathFor derives the path. Given together with
  // --no-archive, excludes() makes the parse fail as wrong usage.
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

std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += kLineBreak;
    text += line;
  }
  return text;
}

bool IsOptionWord(std::string_view word) { return word.size() > 1 && word.front() == '-'; }

// CLI11 knows which words it could not place, but not why: a word that looks like an option is
// one the tool does not have, any other is a second package file.
std::string ExtraWordsText(const std::vector<std::string>& extras) {
  std::vector<std::string> unknown;
  std::vector<std::string> surplus;
  for (const std::string& word : extras) (IsOptionWord(word) ? unknown : surplus).push_back(word);
  std::vector<std::string> parts;
  if (!unknown.empty())
    parts.push_back(TwoLines(JoinedLines(unknown), "というオプションはありません"));
  if (!surplus.empty()) {
    parts.push_back(
        TwoLines(JoinedLines(surplus), "は余分です (パッケージファイルは一つだけ指定できます)"));
  }
  return JoinedLines(parts);
}

// The option a CLI11 error is about: the one of the tool's options that its text names.
const CLI::Option* OptionNamedIn(const CLI::App& app, std::string_view errorText) {
  const CLI::Option* named = nullptr;
  std::size_t at = std::string_view::npos;
  for (const CLI::Option* option : app.get_options()) {
    const std::string name = option->get_name();
    const std::size_t found = errorText.find(name);
    // "--archive" must not be found inside "--no-archive": the first whole name wins.
    const std::size_t after = found + name.size();
    const bool whole =
        found != std::string_view::npos && (found == 0 || errorText[found - 1] == ' ') &&
        (after == errorText.size() || errorText[after] == ':' || errorText[after] == ' ');
    if (whole && found < at) {
      named = option;
      at = found;
    }
  }
  return named;
}

// How many times the option's name stands on the command line, alone or as "--name=VALUE".
int TimesGiven(const std::vector<std::string>& words, const std::string& name) {
  return static_cast<int>(std::count_if(words.begin(), words.end(), [&](const std::string& word) {
    return word == name || word.starts_with(name + "=");
  }));
}

std::string ExcludedPairText(const CLI::App& app) {
  for (const CLI::Option* option : app.get_options()) {
    if (option->count() == 0) continue;
    for (const CLI::Option* other : option->get_excludes()) {
      if (other->count() > 0) {
        return TwoLines(option->get_name() + " と " + other->get_name(),
                        "は一緒には指定できません");
      }
    }
  }
  return "";
}

// CLI11's failure, told in the tool's own words: what CLI11 says in English only picks the
// option concerned; the words of the command line say the rest.
std::string UsageErrorText(const CLI::App& app, const CLI::Error& error,
                           const std::vector<std::string>& words) {
  // By type: CLI11 names some errors after the program instead of their kind.
  const CLI::Option* option = OptionNamedIn(app, error.what());
  std::string text;
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    text = ExtraWordsText(app.remaining());
  } else if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    text = ExcludedPairText(app);
  } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && option != nullptr) {
    text = TimesGiven(words, option->get_name()) > 1
               ? TwoLines(option->get_name(), "は一度だけ指定できます")
               : TwoLines(option->get_name(), "の後に値がありません");
  } else if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr && option != nullptr) {
    text = TwoLines(option->get_name(), "には値を付けられません");
  }
  if (text.empty()) text = "コマンドラインを解釈できませんでした";
  return TwoLines(text, std::string("使い方は ") + kProgramName + " --help で表示されます");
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

ParsedCommandLine ParsePackCommandLine(int argc, const char* const* argv, std::ostream& out) {
  PackOptions options;
  CLI::App app(
      "Makes the information file, the package folder and the LHA archive of a "
      "package file, as the window's commands do.",
      kProgramName);
  DefineOptions(app, options);
  DescribeExitStatus(app);
  // CLI11 takes "/name" for an option on Windows; there it is a path, as everywhere.
  app.allow_windows_style_options(false);
  const std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
  app.failure_message([&words](const CLI::App* failed, const CLI::Error& error) {
    return UsageErrorText(*failed, error, words);
  });
  try {
    if (AsksForHelp(argc, argv)) throw CLI::CallForHelp();
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    std::ostringstream failure;
    app.exit(error, out, failure);
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      return {std::nullopt, kExitMade, ""};
    }
    return {std::nullopt, kExitUsage, failure.str()};
  }
  return {options, kExitMade, ""};
}

}  // namespace parvelox::cli
