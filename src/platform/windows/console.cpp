#include "platform/console.h"

#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>

#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "platform/windows/wide_text.h"

namespace parvelox::platform {
namespace {

// How many bytes of `bytes` form whole UTF-8 characters: a character cut at the end of a write
// waits for the rest, so that it is never shown as two "?".
std::size_t WholeCharacters(std::string_view bytes) {
  std::size_t start = bytes.size();
  for (std::size_t back = 0; back < 4 && start > 0; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[start - 1]);
    if ((byte & 0xC0U) != 0x80U) {
      const std::size_t length = byte < 0x80U ? 1 : byte >= 0xF0U ? 4 : byte >= 0xE0U ? 3 : 2;
      return bytes.size() - (start - 1) >= length ? bytes.size() : start - 1;
    }
    --start;
  }
  return bytes.size();
}

// The code page a pipe or a file gets: the console's, as Windows' own console programs write
// (CP932 on a Japanese system), or the system's ANSI code page without a console.
UINT OutputCodePage() {
  const UINT console = ::GetConsoleOutputCP();
  return console != 0 ? console : ::GetACP();
}

// "?" for a character the code page cannot hold, never a look-alike ("best fit"); code pages that
// take no flags (UTF-8, UTF-7, the ISO-2022 ones) get none.
std::string InCodePage(std::wstring_view wide, UINT codePage) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  const char* fallback = "?";
  int length =
      ::WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, fallback, nullptr);
  if (length == 0) {
    flags = 0;
    fallback = nullptr;
    length =
        ::WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
  }
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(codePage, flags, wide.data(), size, bytes.data(), length, fallback,
                        nullptr);
  return bytes;
}

// One of the standard streams as a Windows console program writes it: to a console through the
// wide console calls, whatever its code page; into a pipe or a file in the console's code page,
// each line ending in CR LF as the C library's text mode ends it. The console's code pages are
// never changed, so nothing is left to restore when the program ends, also by Ctrl+C.
class ConsoleStreamBuffer final : public std::streambuf {
 public:
  explicit ConsoleStreamBuffer(DWORD which) : handle_(::GetStdHandle(which)) {
    DWORD mode = 0;
    console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE &&
               ::GetConsoleMode(handle_, &mode) != 0;
  }
  ~ConsoleStreamBuffer() override { WriteOut(true); }
  ConsoleStreamBuffer(const ConsoleStreamBuffer&) = delete;
  ConsoleStreamBuffer& operator=(const ConsoleStreamBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (pending_.size() >= kWriteFrom) WriteOut(false);
    return c;
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    if (pending_.size() >= kWriteFrom) WriteOut(false);
    return count;
  }

  int sync() override {
    WriteOut(false);
    return 0;
  }

 private:
  static constexpr std::size_t kWriteFrom = 4096;

  // `all`: also a cut character at the end, as it is (the program ends).
  void WriteOut(bool all) {
    const std::size_t whole = all ? pending_.size() : WholeCharacters(pending_);
    if (whole == 0) return;
    std::wstring wide;
    for (const wchar_t c : windows::WideFromUtf8(std::string_view(pending_).substr(0, whole))) {
      if (c == L'\n') wide += L'\r';
      wide += c;
    }
    pending_.erase(0, whole);
    if (console_) {
      DWORD written = 0;
      ::WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
      return;
    }
    const std::string bytes = InCodePage(wide, OutputCodePage());
    DWORD written = 0;
    ::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }

  HANDLE handle_;
  bool console_ = false;
  std::string pending_;
};

// Standard output and standard error through their buffers from here to the end of the program.
// Made after the standard streams, so gone before them: each gives its stream back its own
// buffer, and writes out what it holds.
class ConsoleStreams {
 public:
  ConsoleStreams()
      : outBuffer_(STD_OUTPUT_HANDLE),
        errorBuffer_(STD_ERROR_HANDLE),
        out_(std::cout.rdbuf(&outBuffer_)),
        errors_(std::cerr.rdbuf(&errorBuffer_)) {}
  ~ConsoleStreams() {
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(out_);
    std::cerr.rdbuf(errors_);
  }
  ConsoleStreams(const ConsoleStreams&) = delete;
  ConsoleStreams& operator=(const ConsoleStreams&) = delete;

 private:
  ConsoleStreamBuffer outBuffer_;
  ConsoleStreamBuffer errorBuffer_;
  std::streambuf* out_;
  std::streambuf* errors_;
};

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, const char* const* argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // Only when Windows cannot split the line is argv used.
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(windows::Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

void PrepareConsoleForUtf8() { static ConsoleStreams streams; }

}  // namespace parvelox::platform
