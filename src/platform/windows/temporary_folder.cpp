#include "platform/temporary_folder.h"

#include <windows.h>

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
  if (length == 0 || length > MAX_PATH) return {};
  const std::wstring stem = std::wstring(base, length) + windows::WideFromUtf8(prefix) + L".";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::wstring candidate = stem + NameTag();
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) return windows::Utf8FromWide(candidate);
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

}  // namespace parvelox::platform
