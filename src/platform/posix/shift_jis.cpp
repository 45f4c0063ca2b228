#include "platform/shift_jis.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/cp932_extra_bytes.h"
#include "util/utf8.h"

namespace parvelox::platform {
namespace {

constexpr const char* kCp932 = "CP932";
constexpr const char* kUtf8 = "UTF-8";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// One iconv conversion descriptor per direction, opened on first use and kept, since opening one
// costs far more than converting a line.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Back to the initial state, forgetting whatever an earlier conversion left.
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

  // Converts as much of `input` as it can onto the end of `output`; `input` is advanced past what
  // was consumed. Returns 0 when everything was converted, otherwise the errno iconv stopped
  // with (EILSEQ: a sequence it cannot convert; EINVAL: a sequence cut off at the end).
  int ConvertInto(std::string_view& input, std::string& output) {
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    int stoppedWith = 0;
    while (inLeft > 0) {
      char buffer[1024];
      char* out = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t result = iconv(cd_, &in, &inLeft, &out, &outLeft);
      output.append(buffer, static_cast<std::size_t>(out - buffer));
      if (result != static_cast<std::size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      stoppedWith = errno;
      break;
    }
    input.remove_prefix(input.size() - inLeft);
    return stoppedWith;
  }

 private:
  iconv_t cd_;
};

// The process's converter from `from` to `to`.
template <const char* const* To, const char* const* From>
Converter& ConverterOf() {
  thread_local Converter converter(*To, *From);
  return converter;
}

// The same, reset for a new text.
template <const char* const* To, const char* const* From>
Converter& ReadyConverter() {
  Converter& converter = ConverterOf<To, From>();
  if (converter.valid()) converter.Reset();
  return converter;
}

// ASCII is the same bytes in UTF-8 and in CP932, and most texts that cross are ASCII names,
// numbers and paths: those need no iconv call, which costs far more than the copy. Only a working
// converter may be bypassed, so that a missing one fails the same way for every text.
bool IsAscii(std::string_view text) {
  // Eight bytes at a time: a high bit in any of them is a byte of 0x80 or more.
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if ((word & kHighBits) != 0) return false;
  }
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

constexpr bool IsCp932TrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// How many bytes an unconvertible CP932 sequence at the front of `text` spans: a lead byte with
// a byte after it in the trail range is one (unassigned) double-byte character, anything else a
// single bad byte.
std::size_t Cp932BadSequenceLength(std::string_view text) {
  if (text.size() >= 2 && IsCp932LeadByte(static_cast<unsigned char>(text[0])) &&
      IsCp932TrailByte(static_cast<unsigned char>(text[1])))
    return 2;
  return 1;
}

// The character of a UTF-8 sequence of `length` bytes that Utf8SequenceLength measured.
char32_t Utf8CodePoint(std::string_view sequence, std::size_t length) {
  constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t codePoint = static_cast<unsigned char>(sequence[0]) & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i)
    codePoint = (codePoint << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
  return codePoint;
}

// The lone byte that stands for the character at the front of `utf8` when it is one of the five
// iconv lacks.
std::optional<unsigned char> ExtraByteAtFront(std::string_view utf8) {
  const std::size_t length = Utf8SequenceLength(utf8);
  if (length == 1) return std::nullopt;
  return Cp932ExtraByteOf(Utf8CodePoint(utf8, length));
}

// Converts UTF-8 to CP932; each character that cannot be converted is either replaced by "?"
// (`replace`) or makes the whole conversion fail.
std::optional<std::string> ConvertUtf8ToCp932(std::string_view utf8, bool replace) {
  if (IsAscii(utf8) && ConverterOf<&kCp932, &kUtf8>().valid()) return std::string(utf8);
  Converter& converter = ReadyConverter<&kCp932, &kUtf8>();
  if (!converter.valid()) return std::nullopt;
  std::string result;
  result.reserve(utf8.size());
  while (!utf8.empty()) {
    if (converter.ConvertInto(utf8, result) == 0) break;
    const std::optional<unsigned char> extra = ExtraByteAtFront(utf8);
    if (!extra && !replace) return std::nullopt;
    result.push_back(extra ? static_cast<char>(*extra) : '?');
    utf8.remove_prefix(Utf8SequenceLength(utf8));
  }
  return result;
}

}  // namespace

std::string Utf8ToCp932(std::string_view utf8) {
  std::optional<std::string> converted = ConvertUtf8ToCp932(utf8, true);
  return converted ? std::move(*converted) : std::string(utf8.size(), '?');
}

std::optional<std::string> Utf8ToCp932Strict(std::string_view utf8) {
  return ConvertUtf8ToCp932(utf8, false);
}

std::string Cp932ToUtf8(std::string_view cp932) {
  if (IsAscii(cp932) && ConverterOf<&kUtf8, &kCp932>().valid()) return std::string(cp932);
  Converter& converter = ReadyConverter<&kUtf8, &kCp932>();
  if (!converter.valid()) return std::string(cp932);
  std::string result;
  result.reserve(cp932.size() * 3 / 2);
  while (!cp932.empty()) {
    if (converter.ConvertInto(cp932, result) == 0) break;
    const std::size_t bad = Cp932BadSequenceLength(cp932);
    const std::optional<char32_t> extra =
        bad == 1 ? Cp932ExtraByteCharacter(static_cast<unsigned char>(cp932[0])) : std::nullopt;
    if (extra) {
      AppendUtf8(*extra, result);
    } else {
      result.append(kReplacementCharacter);
    }
    cp932.remove_prefix(bad);
  }
  return result;
}

}  // namespace parvelox::platform
