#include "fuzz_support.h"

#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

extern char** environ;

namespace parvelox::fuzz {
namespace {

namespace fs = std::filesystem;

fs::path MakeScratchRoot() {
  std::error_code error;
  fs::path base =
      fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path(error);
  // The process id in the name lets fuzz/run clear folders that a crashed run left behind.
  std::string pattern = (base / ("parvelox-fuzz-" + std::to_string(getpid()) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make the scratch folder");
  return fs::path(pattern);
}

void RemoveScratchRoot() {
  std::error_code ignored;
  EmptyFolder(ScratchRoot());
  fs::remove_all(ScratchRoot(), ignored);
}

std::vector<std::string> EnvironmentWithUtf8Locale() {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text(*variable);
    if (!text.starts_with("LC_ALL=") && !text.starts_with("LANG=")) environment.emplace_back(text);
  }
  environment.emplace_back("LC_ALL=C.UTF-8");
  environment.emplace_back("LANG=C.UTF-8");
  return environment;
}

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads the child's output while waiting for it, so that a full pipe never stalls it.
std::string DrainUntilExit(int fd, pid_t child, int timeoutSeconds, int& status) {
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      output.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
      for (ssize_t rest; (rest = read(fd, buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(rest));
      return output;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      Fail("the extractor did not finish in time");
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

}  // namespace

void Fail(std::string_view what) {
  std::fprintf(stderr, "\n==== fuzz check failed: %.*s\n", static_cast<int>(what.size()),
               what.data());
  std::fflush(stderr);
  abort();
}

std::string Escaped(std::string_view bytes, std::size_t limit) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text.push_back(static_cast<char>(c));
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      text += escape;
    }
  }
  if (bytes.size() > limit) text += "...";
  return text;
}

const fs::path& ScratchRoot() {
  static const fs::path root = [] {
    fs::path made = MakeScratchRoot();
    return made;
  }();
  static const bool cleanupRegistered = [] { return std::atexit(RemoveScratchRoot) == 0; }();
  (void)cleanupRegistered;
  return root;
}

void EmptyFolder(const fs::path& folder) {
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(folder, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  for (auto it = fs::directory_iterator(folder, ignored); it != fs::directory_iterator();
       it.increment(ignored))
    fs::remove_all(it->path(), ignored);
}

QuietUi::QuietUi() : previous_(InstallUiServices(this)) {}
QuietUi::~QuietUi() { InstallUiServices(previous_); }

Answer QuietUi::MessageBox(const std::string& text, MessageIcon, MessageButtons, DefaultButton) {
  messages.push_back(text);
  return Answer::kOk;
}
std::string QuietUi::FileGet(const std::string&, const std::string&, const std::string&) {
  return {};
}
std::string QuietUi::BrowseFolder(WindowHandle, const std::string&, const std::string&) {
  return {};
}
WindowPlacement QuietUi::GetWindowPlacement(WindowHandle) { return {}; }
void QuietUi::SetWindowPlacement(WindowHandle, const WindowPlacement&) {}

ProcessResult RunProgram(const std::vector<std::string>& argv, int timeoutSeconds) {
  std::vector<std::string> arguments = argv;
  std::vector<std::string> environment = EnvironmentWithUtf8Locale();
  std::vector<char*> argumentPointers = PointersTo(arguments);
  std::vector<char*> environmentPointers = PointersTo(environment);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) Fail("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argumentPointers[0], &actions, nullptr,
                                   argumentPointers.data(), environmentPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  ProcessResult result;
  if (spawned != 0) {
    close(pipeFds[0]);
    Fail("cannot start " + argv[0]);
  }
  int status = 0;
  result.output = DrainUntilExit(pipeFds[0], child, timeoutSeconds, status);
  close(pipeFds[0]);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

FileTree ReadTree(const fs::path& root) {
  FileTree tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string relative = fs::relative(it->path(), root).string();
    if (it->is_directory())
      tree[relative + "/"] = "";
    else
      tree[relative] = ReadFile(it->path());
  }
  return tree;
}

bool IconvToCp932(std::string_view utf8, std::string& cp932) {
  iconv_t converter = iconv_open("CP932", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) Fail("no CP932 in iconv");
  std::string in(utf8);
  std::string out(in.size() * 2 + 4, '\0');
  char* inPointer = in.data();
  char* outPointer = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  const std::size_t converted = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  if (converted == static_cast<std::size_t>(-1)) return false;
  out.resize(out.size() - outLeft);
  cp932 = out;
  return true;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) Fail("cannot write " + file.string());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write " + file.string());
}

}  // namespace parvelox::fuzz
