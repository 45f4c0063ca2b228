/*
 * Gives the fuzz targets their surroundings: a private scratch folder, file and process helpers, a
 * silent user interface and a way to build a one-member archive. The scratch folder is made on
 * first use and shared for the rest of the process, with its removal registered at the same
 * moment. Checks and helpers that cannot go on end in one function that prints the reason and
 * aborts. Cleanup works the other way and ignores errors.
 */
#include "fuzz_support.h"

#include <iconv.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "lha/archive_writer.h"
#include "support/program_runner.h"

namespace parvelox::fuzz {
namespace {

namespace fs = std::filesystem;

fs::path MakeScratchRoot() {
  std::error_code error;
  fs::path base =
      fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path(error);
  // The process id in the name lets fuzz/run clear folders that a crashed run left behind.
  std::string pattern = (base / ("parvelox-fuzz-" + std::to_string(getpid()) + "-XXXXXX")).string();
  // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable string,
  // and it holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make the scratch folder");
  return fs::path(pattern);
}

// Emptying comes first because it gives the owner's permissions back; remove_all alone could not
// delete the contents of a write-protected folder.
void RemoveScratchRoot() {
  std::error_code ignored;
  EmptyFolder(ScratchRoot());
  fs::remove_all(ScratchRoot(), ignored);
}

}  // namespace

void Fail(std::string_view what) {
  std::fprintf(stderr, "\n==== fuzz check failed: %.*s\n", static_cast<int>(what.size()),
               what.data());
  std::fflush(stderr);
  // abort skips the atexit handlers, so the scratch folder stays on disk after a failed check.
  abort();
}

// The limit counts input bytes, not characters of the result: one byte can become four characters.
// The backslash is escaped too, as \x5C, so it cannot be mistaken for the start of an escape.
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
  // Registered after root is constructed, so at exit the handler runs before root is destroyed and
  // can still use the path.
  static const bool cleanupRegistered = [] { return std::atexit(RemoveScratchRoot) == 0; }();
  (void)cleanupRegistered;
  return root;
}

void EmptyFolder(const fs::path& folder) {
  std::error_code ignored;
  // A folder is visited before its contents, so its permissions are widened before the iterator
  // tries to step into it.
  for (auto it = fs::recursive_directory_iterator(folder, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Changing permissions follows a symbolic link and would alter its target, which may lie
    // outside the folder.
    if (!it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  for (auto it = fs::directory_iterator(folder, ignored); it != fs::directory_iterator();
       it.increment(ignored))
    fs::remove_all(it->path(), ignored);
}

// The destructor puts back what the constructor got here, so nested instances must end in reverse
// order.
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
  testing::ProgramOptions options;
  options.env = {{"LC_ALL", "C.UTF-8"}, {"LANG", "C.UTF-8"}};
  options.timeLimit = std::chrono::seconds(timeoutSeconds);
  const testing::ProgramResult run = testing::RunProgram(argv, options);
  if (!run.started) Fail("cannot start " + argv[0]);
  if (run.timedOut) Fail("the extractor did not finish in time");
  return {run.status, run.out};
}

// The trailing slash keeps an empty folder distinct from an empty file, as both map to "".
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
  // A CP932 character takes at most two bytes and its UTF-8 form at least one, so twice the input
  // is always enough.
  std::string out(in.size() * 2 + 4, '\0');
  char* inPointer = in.data();
  char* outPointer = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  const std::size_t converted = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  if (converted == static_cast<std::size_t>(-1)) return false;
  // outLeft is the unused room: a three-byte kana gets a 10-byte buffer, leaves 8 and so yields 2
  // bytes.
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

// Only the packed size is derived from the stream; the original size and CRC go into the header as
// given, so the caller must supply matching ones.
std::string Lh5MemberArchive(std::string_view stream, std::uint32_t originalSize,
                             std::uint16_t crc) {
  lha::MemberHeader header;
  header.method = lha::kMethodLh5;
  header.packedSize = static_cast<std::uint32_t>(stream.size());
  header.originalSize = originalSize;
  header.dataCrc = crc;
  header.storedName = "data.bin";
  const std::optional<std::vector<std::uint8_t>> bytes = lha::EncodeLevel2Header(header);
  FUZZ_CHECK(bytes.has_value(), "a header for a short name could not be made");
  std::string archive(bytes->begin(), bytes->end());
  archive.append(stream);
  // A zero byte where the next header would begin marks the end of the archive.
  archive.push_back('\0');
  return archive;
}

}  // namespace parvelox::fuzz
