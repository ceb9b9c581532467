#pragma once

#include <optional>
#include <string>

namespace ruvy {

// The modal dialogs the window uses. Qt shows them to a person; tests script the answers.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A box with the text and one OK button; returns when it is dismissed.
  virtual void message(const std::string& text) = 0;
  // A box with the prompt and an empty one-line field; nullopt on Cancel.
  virtual std::optional<std::string> input(const std::string& prompt) = 0;
  // The standard file dialogs: the chosen full path, or an empty text on Cancel.
  virtual std::string open_file() = 0;
  virtual std::string save_file() = 0;
};

}  // namespace ruvy
