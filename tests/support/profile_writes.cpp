#include "support/profile_writes.h"

#include <utility>

#include "profile/profile_access.h"

namespace parvelox::testing {

namespace {

// The observer the profile layer takes is a plain function; it calls the action set here.
std::function<void(const std::string&)> betweenWrites;

void CallBetweenWrites(const std::string& file) {
  if (betweenWrites) betweenWrites(file);
}

}  // namespace

EachProfileWrite::EachProfileWrite(std::function<void(const std::string& file)> action) {
  betweenWrites = std::move(action);
  SetProfileWriteObserver(CallBetweenWrites);
}

EachProfileWrite::~EachProfileWrite() {
  SetProfileWriteObserver(nullptr);
  betweenWrites = nullptr;
}

AfterFirstWrite::AfterFirstWrite(std::function<void(const std::string& file)> action)
    : watch_([this, action = std::move(action)](const std::string& file) {
        if (done_) return;
        done_ = true;
        action(file);
      }) {}

std::string WriteFailedText(const std::string& file) {
  return file + "\r" + "への書き込みに失敗しました";
}

}  // namespace parvelox::testing
