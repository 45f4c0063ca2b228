#pragma once

#include <functional>
#include <string>

namespace parvelox::testing {

// Runs `action` after each file the profile layer replaces, while it lives: the moment between
// two writes, where another program or a vanishing folder may come in. One at a time.
class EachProfileWrite {
 public:
  explicit EachProfileWrite(std::function<void(const std::string& file)> action);
  ~EachProfileWrite();
  EachProfileWrite(const EachProfileWrite&) = delete;
  EachProfileWrite& operator=(const EachProfileWrite&) = delete;
};

// Runs `action` once, after the first file the profile layer replaces, while it lives.
class AfterFirstWrite {
 public:
  explicit AfterFirstWrite(std::function<void(const std::string& file)> action);

 private:
  bool done_ = false;
  EachProfileWrite watch_;
};

// What the author is told of a profile file that could not be written.
std::string WriteFailedText(const std::string& file);

}  // namespace parvelox::testing
