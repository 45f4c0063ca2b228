#include "pack_fixture.h"

#include <stdlib.h>

#include <optional>
#include <system_error>

#include <gtest/gtest.h>

#include "app/session.h"
#include "packaging/package_folder.h"
#include "platform/shift_jis.h"
#include "profile/package_file.h"
#include "profile/settings_file.h"
#include "support/fake_ui.h"
#include "ui/main_window_commands.h"
#include "util/path_text.h"

namespace parvelox::testing {

using platform::Utf8ToCp932;

namespace {

namespace fs = std::filesystem;

// A profile file as the window writes it: Shift_JIS, CR LF.
std::string ProfileBytes(const std::string& lines) {
  // Pass lines that end in a bare "\n"; one that already has CR LF would come out as CR CR LF.
  return Utf8ToCp932(ReplaceAll(lines, "\n", "\r\n"));
}

// Some bytes that compress and some that do not, the same in every run.
std::string ExecutableBytes() {
  std::string bytes;
  unsigned state = 12345;
  for (int i = 0; i < 6000; ++i) {
    state = state * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    bytes += static_cast<char>(state >> 24);
  }
  for (int i = 0; i < 400; ++i) bytes += "MOV R0, #" + std::to_string(i % 17) + "; STAR\n";
  return bytes;
}

// Sets the variable for the whole test process while it lives, and puts the old state back at the
// end, telling "was unset" apart from "was empty".
class ScopedConfigHome {
 public:
  explicit ScopedConfigHome(const fs::path& folder) {
    // Copied into a string at once, since setenv may invalidate the pointer from getenv.
    if (const char* old = getenv("XDG_CONFIG_HOME")) previous_ = old;
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  ~ScopedConfigHome() {
    if (previous_) {
      setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }
  ScopedConfigHome(const ScopedConfigHome&) = delete;
  ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace

FileTree ReadFileTree(const fs::path& root) {
  FileTree tree;
  std::error_code error;
  // The error_code overloads end the walk instead of throwing: a missing root gives an empty map,
  // and a failure midway leaves what was gathered so far.
  for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string relative = entry->path().lexically_relative(root).string();
    if (entry->is_directory()) {
      // The slash keeps an empty folder and an empty file apart, as both hold "": "src/data/"
      // against "src/data/stage2.dat".
      tree[relative + "/"] = "";
    } else {
      tree[relative] = ReadBytes(entry->path());
    }
  }
  return tree;
}

PackageFixture::PackageFixture() {
  fs::create_directories(Work() / "src" / "data");
  fs::create_directories(Config() / "parvelox");
  fs::create_directories(Tmp());
  WriteSources();
  WritePackageFile({Source("data/STAGE1.DAT"), Source("data/stage2.dat")});
  WriteSettings("NAME=星の工房\nURL=https://example.org/pece/");
}

void PackageFixture::WriteSources() {
  WriteBytes(Source("Game.PEX"), ExecutableBytes());
  std::string readme;
  for (int i = 0; i < 50; ++i) readme += "スターハンターの遊び方 " + std::to_string(i) + "\r\n";
  WriteBytes(Source("ReadMe.TXT"), readme);
  WriteBytes(Source("icon.pid"), std::string(1024, '\x5a'));
  WriteBytes(Source("data/STAGE1.DAT"), std::string(3000, '\x01') + "end");
  // An empty file, so a member of length zero is part of the default package.
  WriteBytes(Source("data/stage2.dat"), "");
}

void PackageFixture::WritePackageFile(const std::vector<std::string>& otherFiles) {
  std::string lines =
      "[INSTALL]\nTITLE=スターハンター\nVERSION=1.02\nBIOS=1.20\n"
      "MESSAGE=星を撃て。$n$n楽しんで!\nREADME=" +
      Source("ReadMe.TXT") + "\nICON=" + Source("icon.pid") +
      "\n[FILES]\nPEX=" + Source("Game.PEX") + "\nN=" + std::to_string(otherFiles.size() + 1) +
      "\n";
  for (std::size_t i = 0; i < otherFiles.size(); ++i) {
    lines += std::to_string(i + 2) + "=" + otherFiles[i] + "\n";
  }
  WriteBytes(PackageFile(), ProfileBytes(lines));
}

void PackageFixture::WriteSettings(const std::string& creatorLines) {
  WriteBytes(Config() / "parvelox" / "parvelox.ini",
             ProfileBytes("[CREATOR]\n" + creatorLines + "\n"));
}

ProgramResult PackageFixture::Pack(const std::vector<std::string>& arguments,
                                   const ProgramOptions& extra) const {
  ProgramOptions settings = extra;
  if (settings.workDir.empty()) settings.workDir = Work();
  // emplace leaves an existing key alone, so a value the test put in `extra` wins over these
  // defaults.
  settings.env.emplace("XDG_CONFIG_HOME", Config().string());
  settings.env.emplace("TMPDIR", Tmp().string());
  settings.env.emplace("LC_ALL", "C.UTF-8");
  std::vector<std::string> argv{PARVELOX_PACK_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProgram(argv, settings);
}

std::string PackageFixture::WindowInfoFile() const {
  const fs::path folder = Root() / "window";
  fs::create_directories(folder);
  const std::string packageFile = (folder / "game.pvx").string();
  fs::copy_file(PackageFile(), packageFile, fs::copy_options::overwrite_existing);

  ScopedConfigHome configHome(Config());
  Session session;
  session.state.SettingsPath = DefaultSettingsPath();
  LoadCreatorInfo(session);
  LoadPackageFile(session, packageFile, Ui());
  session.state.PackagePath = packageFile;
  session.state.PackageDir = (folder / "pkg").string();
  session.state.InfoPath = (folder / "pkg" / "game.qvi").string();

  FakeUi ui;
  SavedDescription saved;
  CreateInfoFileCommand(session, saved, {});
  EXPECT_EQ(ui.messages.size(), 1u);
  if (!ui.messages.empty()) {
    EXPECT_EQ(ui.messages.front().icon, MessageIcon::kInformation) << ui.messages.front().text;
  }
  return ReadBytes(session.state.InfoPath);
}

ProgramResult ExtractWithLhasa(const std::string& archive, const fs::path& into) {
  fs::create_directories(into);
  ProgramOptions options;
  // The files land in the working directory, so `archive` has to be a full path.
  options.workDir = into;
  options.env = {{"LC_ALL", "C.UTF-8"}};
  return RunProgram({"lhasa", "x", archive}, options);
}

ProgramResult ExtractWith7Zip(const std::string& archive, const fs::path& into) {
  fs::create_directories(into);
  ProgramOptions options;
  options.env = {{"LC_ALL", "C.UTF-8"}};
  return RunProgram({"7z", "x", "-y", "-o" + into.string(), archive}, options);
}

std::string TerminalLinesOf(const std::string& crlfText) {
  // Only whole CR LF pairs change: "a\r\nb\rc" becomes "a\nb\rc".
  return ReplaceAll(crlfText, "\r\n", "\n");
}

}  // namespace parvelox::testing
