/*
 * Runs outside archive programs on an archive and reports what they printed, how they exited and
 * which files they left, so that a test can compare the result with what was packed. ExtractWith
 * drives the rest: RunProcess starts each program as a child under a UTF-8 locale and gathers its
 * output through a pipe, then ReadTree loads the folder. NamesAsCp932 converts the names of an
 * expected tree for extractors that leave them in CP932.
 */
#include "packaging/extractors.h"

#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "support/temp_dir.h"

extern char** environ;

namespace parvelox::testing {
namespace {

namespace fs = std::filesystem;

// Drops the inherited LC_ALL and LANG before adding its own, as with duplicates the program would
// decide which one counts.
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

// The pointers lead into `texts`, which must outlive them unchanged; the null at the end is what
// exec needs to find the end of the list.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace

std::string Cp932Of(const std::string& utf8) {
  iconv_t converter = ::iconv_open("CP932", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 in iconv");
  std::string in = utf8;
  // CP932 takes at most two bytes for a character, so this cannot run out: the 3 bytes of "あ" get
  // room for 10, use 2, and the resize below cuts 10 - 8 = 2.
  std::string out(in.size() * 2 + 4, '\0');
  char* inPointer = in.data();
  char* outPointer = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  const std::size_t converted = ::iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  ::iconv_close(converter);
  if (converted == static_cast<std::size_t>(-1)) throw std::runtime_error("not CP932: " + utf8);
  out.resize(out.size() - outLeft);
  return out;
}

FileTree ReadTree(const fs::path& root) {
  FileTree tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string relative = fs::relative(it->path(), root).string();
    // The slash keeps an empty folder in the tree and distinct from an empty file.
    if (it->is_directory())
      tree[relative + "/"] = "";
    else
      tree[relative] = ReadBytes(it->path());
  }
  return tree;
}

ProcessResult RunProcess(const std::vector<std::string>& argv) {
  std::vector<std::string> arguments = argv;
  // Strings and pointer lists are built before the fork, leaving the child only descriptor calls
  // and the exec.
  std::vector<std::string> environment = EnvironmentWithUtf8Locale();
  std::vector<char*> argumentPointers = PointersTo(arguments);
  std::vector<char*> environmentPointers = PointersTo(environment);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return {};
  }
  if (child == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::dup2(pipeFds[1], STDERR_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::execvpe(argumentPointers[0], argumentPointers.data(), environmentPointers.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  ProcessResult result;
  // Reading ends once no write end is open, hence the close above. It comes before waitpid because
  // a child that fills the pipe would otherwise block while the parent waits for it.
  result.output = ReadAll(pipeFds[0]);
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal gives -1; one whose program could not be started gives 127.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

const char* NameOf(Extractor extractor) {
  switch (extractor) {
    case Extractor::kLhasa:
      return "lhasa";
    case Extractor::kSevenZip:
      return "7z";
    case Extractor::kBsdtar:
      return "bsdtar";
  }
  return "?";
}

Extraction ExtractWith(Extractor extractor, const fs::path& archive, const fs::path& into) {
  fs::create_directories(into);
  const std::string a = archive.string();
  const std::string dir = into.string();
  Extraction extraction;
  switch (extractor) {
    case Extractor::kLhasa:
      extraction.extract = RunProcess({"lhasa", "-xfw=" + dir, a});
      extraction.test = RunProcess({"lhasa", "t", a});
      break;
    case Extractor::kSevenZip:
      extraction.extract = RunProcess({"7z", "x", "-y", "-o" + dir, a});
      extraction.test = RunProcess({"7z", "t", a});
      break;
    case Extractor::kBsdtar:
      extraction.extract = RunProcess({"bsdtar", "-xf", a, "-C", dir});
      extraction.test = RunProcess({"bsdtar", "-tvf", a});
      break;
  }
  // Read whatever the exit codes were, and with anything `into` held before.
  extraction.tree = ReadTree(into);
  return extraction;
}

FileTree NamesAsCp932(const FileTree& tree) {
  FileTree converted;
  for (const auto& [name, bytes] : tree) converted[Cp932Of(name)] = bytes;
  return converted;
}

}  // namespace parvelox::testing
