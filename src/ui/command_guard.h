#pragma once

#include <functional>
#include <utility>

namespace parvelox {

// Enables or disables a command's button; commands disable their button while they run.
using SetButtonEnabled = std::function<void(bool enabled)>;

// Disables the button for its lifetime and gives it back however the command ends, an exception
// included.
class ButtonDisabledWhileRunning {
 public:
  // Kept by value: a lambda handed in is a temporary that ends before the command does.
  explicit ButtonDisabledWhileRunning(SetButtonEnabled setButtonEnabled)
      : setButtonEnabled_(std::move(setButtonEnabled)) {
    if (setButtonEnabled_) setButtonEnabled_(false);
  }
  ~ButtonDisabledWhileRunning() {
    if (setButtonEnabled_) setButtonEnabled_(true);
  }
  ButtonDisabledWhileRunning(const ButtonDisabledWhileRunning&) = delete;
  ButtonDisabledWhileRunning& operator=(const ButtonDisabledWhileRunning&) = delete;

 private:
  const SetButtonEnabled setButtonEnabled_;
};

}  // namespace parvelox
