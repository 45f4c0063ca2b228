#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui_services.h"

// What every fuzz target needs around the code under test: a scratch folder on a fast file
// system, a silent window system that counts its messages, an independent way to run the
// extractors, and a way to stop with a readable reason when a check fails.
namespace parvelox::fuzz {

// Prints the reason and aborts, so that libFuzzer keeps the input that led here.
[[noreturn]] void Fail(std::string_view what);

}  // namespace parvelox::fuzz

// Fails with `what` unless `condition` holds; `what` is only built when it fails, since the
// descriptions of binary data are costly and the checks run millions of times.
#define FUZZ_CHECK(condition, what)                 \
  do {                                              \
    if (!(condition)) ::parvelox::fuzz::Fail(what); \
  } while (false)

namespace parvelox::fuzz {

// A byte string in C escapes, for messages about binary data.
std::string Escaped(std::string_view bytes, std::size_t limit = 200);

// A folder of this process's own, under /dev/shm where it exists (profile writes flush to disk,
// which is slow anywhere else), removed when the process ends.
const std::filesystem::path& ScratchRoot();
// Removes everything inside `folder`, write-protected entries included.
void EmptyFolder(const std::filesystem::path& folder);

// The window system while fuzzing: answers every box with OK and every picker with "".
class QuietUi final : public UiServices {
 public:
  QuietUi();
  ~QuietUi() override;
  QuietUi(const QuietUi&) = delete;
  QuietUi& operator=(const QuietUi&) = delete;

  Answer MessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons,
                    DefaultButton defaultButton) override;
  std::string FileGet(const std::string& filter, const std::string& iomode,
                      const std::string& fileName) override;
  std::string BrowseFolder(WindowHandle owner, const std::string& title,
                           const std::string& initialDir) override;
  WindowPlacement GetWindowPlacement(WindowHandle window) override;
  void SetWindowPlacement(WindowHandle window, const WindowPlacement& placement) override;

  std::vector<std::string> messages;

 private:
  UiServices* previous_;
};

struct ProcessResult {
  int exitCode = -1;   // -1 when the program did not start or did not exit normally
  std::string output;  // standard output; standard error is dropped
};
// Runs `argv` (found on PATH) in the C.UTF-8 locale with no shell; fails when it cannot start or
// runs longer than `timeoutSeconds`, since the extractor hanging on an archive is a finding too.
ProcessResult RunProgram(const std::vector<std::string>& argv, int timeoutSeconds = 30);

// Every file and folder under `root`: relative path (folders end in "/") -> bytes ("" for
// folders), names as the raw bytes on disk.
using FileTree = std::map<std::string, std::string>;
FileTree ReadTree(const std::filesystem::path& root);

// `utf8` in CP932 through iconv directly, independent of the converter under test; false when a
// character has no CP932 form.
bool IconvToCp932(std::string_view utf8, std::string& cp932);

// Whole-file helpers.
std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, std::string_view bytes);

// An archive of one -lh5- member, data.bin, holding `stream` as the packed data of a file of
// `originalSize` bytes whose CRC is `crc`, with the end-of-archive byte.
std::string Lh5MemberArchive(std::string_view stream, std::uint32_t originalSize,
                             std::uint16_t crc);

}  // namespace parvelox::fuzz
