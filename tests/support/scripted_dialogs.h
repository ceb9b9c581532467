#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/dialogs.h"

namespace ruvy {

// Dialogs answered from a script, for tests. Every call is logged in order; a call that finds
// no answer left in its script throws, so a test never hangs on an unexpected dialog.
class ScriptedDialogs : public Dialogs {
 public:
  struct Unexpected : std::logic_error {
    using std::logic_error::logic_error;
  };

  void message(const std::string& text) override;
  std::optional<std::string> input(const std::string& prompt) override;
  std::string open_file(const FileRequest& request) override;
  std::string save_file(const FileRequest& request) override;
  SaveChoice ask_save(const std::string& question) override;
  SaveAnswer export_file(const FileRequest& request) override;
  // Its answer as the choice, or Cancel on nullopt.
  std::optional<PrintChoice> print(const std::string& title) override;
  std::optional<NewScoreChoice> new_score() override;
  // Answered from `inputs` as the input box is; the prompt goes to `prompts`, the text it held
  // to `texts_shown`.
  std::optional<std::string> edit_text(const std::string& prompt, const std::string& text,
                                       bool lines) override;
  // Answered from `choices`; the prompt goes to `prompts`, the items to `items_shown`.
  std::optional<std::size_t> choose(const std::string& prompt,
                                    const std::vector<std::string>& items) override;

  // The answers, taken front first. nullopt stands for Cancel of an input box.
  std::deque<std::optional<std::string>> inputs;
  std::deque<std::string> open_paths;
  std::deque<std::string> save_paths;
  std::deque<SaveChoice> save_choices;
  std::deque<SaveAnswer> export_answers;
  std::deque<std::optional<PrintChoice>> print_choices;
  std::deque<std::optional<NewScoreChoice>> new_score_choices;  // nullopt: Cancel
  std::deque<std::optional<std::size_t>> choices;               // nullopt: Cancel

  // Runs while a message box would be on screen, before it is dismissed.
  std::function<void(const std::string&)> on_message;

  std::vector<std::string> messages;                  // the texts of the message boxes shown
  std::vector<std::string> prompts;                   // the prompts of the input boxes shown
  std::vector<std::string> questions;                 // the unsaved-changes questions asked
  std::vector<FileRequest> requests;                  // what each file dialog was asked to offer
  std::vector<std::string> texts_shown;               // what each edit_text field held at first
  std::vector<std::vector<std::string>> items_shown;  // what each choose offered
  std::vector<std::string> print_titles;  // the document each print dialog was asked about
  std::vector<std::string> calls;         // "message", "input", "open", "save", "ask", "export",
                                          // "print", "new", "text" (edit_text, "lines"
                                          // for several), "choose", in order
};

}  // namespace ruvy
