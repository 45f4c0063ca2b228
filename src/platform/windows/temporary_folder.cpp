/*
 * Picks random names and lets the system's create-if-absent calls decide whether a name is free,
 * so no separate existence check can go stale. A taken name leads to another try, up to 100, and
 * other errors end the attempt at once. Failure comes back as an empty string or -1.
 */
#include "platform/temporary_folder.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>

#include "platform/windows/wide_text.h"

namespace parvelox::platform {
namespace {

constexpr int kNameAttempts = 100;

std::wstring NameTag() {
  std::random_device random;
  constexpr std::wstring_view kCharacters = L"0123456789abcdefghijklmnopqrstuvwxyz";
  std::wstring tag;
  for (int i = 0; i < 8; ++i) tag.push_back(kCharacters[random() % kCharacters.size()]);
  return tag;
}

}  // namespace

std::string MakeTemporaryFolder(std::string_view prefix) {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
  // Zero means failure; a value above MAX_PATH is the size needed, with nothing usable in `base`.
  // On success the path ends in a backslash, so the prefix can follow directly.
  if (length == 0 || length > MAX_PATH) return {};
  const std::wstring stem = std::wstring(base, length) + windows::WideFromUtf8(prefix) + L".";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::wstring candidate = stem + NameTag();
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) return windows::Utf8FromWide(candidate);
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

// Deleted by the system when closed, and shared with no one while open.
int OpenUnnamedTemporaryFile(const std::filesystem::path& folder) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path name =
        folder / (L".parvelox-spool-" + std::to_wstring(random()) + L".tmp");
    int fd = -1;
    const errno_t error = ::_wsopen_s(
        &fd, name.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY | _O_NOINHERIT,
        _SH_DENYRW, _S_IREAD | _S_IWRITE);
    if (error == 0) return fd;
    if (error != EEXIST) return -1;
  }
  return -1;
}

std::ptrdiff_t ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
  // The descriptor has one shared position, so it is saved here and put back after the read; calls
  // on one `fd` must not overlap.
  const __int64 position = ::_lseeki64(fd, 0, SEEK_CUR);
  if (position < 0 || ::_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) return -1;
  // `_read` takes at most INT_MAX bytes, hence the cap: a 3 GiB request yields at most 1 GiB, and
  // callers must expect short reads.
  const int got = ::_read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 30)));
  ::_lseeki64(fd, position, SEEK_SET);
  return got;
}

}  // namespace parvelox::platform
