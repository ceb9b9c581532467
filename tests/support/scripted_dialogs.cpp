#include "tests/support/scripted_dialogs.h"

namespace ruvy {

namespace {

template <typename T>
T take(std::deque<T>& script, const char* what) {
  if (script.empty())
    throw ScriptedDialogs::Unexpected(std::string("no scripted answer for ") + what);
  T answer = std::move(script.front());
  script.pop_front();
  return answer;
}

}  // namespace

void ScriptedDialogs::message(const std::string& text) {
  calls.push_back("message");
  messages.push_back(text);
  if (on_message) on_message(text);
}

std::optional<std::string> ScriptedDialogs::input(const std::string& prompt) {
  calls.push_back("input");
  prompts.push_back(prompt);
  return take(inputs, "input box");
}

std::string ScriptedDialogs::open_file(const FileRequest& request) {
  calls.push_back("open");
  requests.push_back(request);
  return take(open_paths, "open dialog");
}

std::string ScriptedDialogs::save_file(const FileRequest& request) {
  calls.push_back("save");
  requests.push_back(request);
  return take(save_paths, "save dialog");
}

SaveChoice ScriptedDialogs::ask_save(const std::string& question) {
  calls.push_back("ask");
  questions.push_back(question);
  return take(save_choices, "save question");
}

SaveAnswer ScriptedDialogs::export_file(const FileRequest& request) {
  calls.push_back("export");
  requests.push_back(request);
  return take(export_answers, "export dialog");
}

std::optional<PrintChoice> ScriptedDialogs::print(const std::string& title) {
  calls.push_back("print");
  print_titles.push_back(title);
  return take(print_choices, "print dialog");
}

std::optional<NewScoreChoice> ScriptedDialogs::new_score() {
  calls.push_back("new");
  return take(new_score_choices, "new score dialog");
}

std::optional<std::string> ScriptedDialogs::edit_text(const std::string& prompt,
                                                      const std::string& text, bool lines) {
  calls.push_back(lines ? "lines" : "text");
  prompts.push_back(prompt);
  texts_shown.push_back(text);
  return take(inputs, "text box");
}

std::optional<std::size_t> ScriptedDialogs::choose(const std::string& prompt,
                                                   const std::vector<std::string>& items) {
  calls.push_back("choose");
  prompts.push_back(prompt);
  items_shown.push_back(items);
  return take(choices, "choice box");
}

}  // namespace ruvy
