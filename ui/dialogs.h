#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "score/model.h"

namespace ruvy {

// What a file dialog is to offer.
struct FileRequest {
  std::string folder;                // where the dialog starts; empty: the working folder
  std::string name;                  // save dialogs: the file name proposed
  std::vector<std::string> filters;  // "Skladby (*.xml)", ...; the first one is selected
  std::string suffix;                // save dialogs: added to a name typed without one ("xml")

  friend bool operator==(const FileRequest&, const FileRequest&) = default;
};

// A save dialog's answer together with the filter it was left on.
struct SaveAnswer {
  std::string path;        // empty on Cancel
  std::size_t filter = 0;  // index into the request's filters
};

// What the print dialog was left with.
struct PrintChoice {
  std::string file;     // "print to file": the PDF's path; empty: to the printer
  std::string printer;  // the printer's name; empty: the system's default
  int copies = 1;
  int first_page = 0, last_page = 0;  // the pages chosen, from 1; 0 and 0: every page
  double paper_width_mm = 210, paper_height_mm = 297;  // the paper as it lies
};

// What "Nová skladba" starts from.
struct NewScoreChoice {
  TimeSignature time;      // 4/4 unless chosen
  std::int8_t tonina = 0;  // the key in fifths, C major unless chosen
  std::string nazev;       // the title, one line; empty for none
  std::string autor;       // the author, one line; empty for none
  friend bool operator==(const NewScoreChoice&, const NewScoreChoice&) = default;
};

// The answer to a question about changes not yet saved.
enum class SaveChoice { Save, Discard, Cancel };

// The modal dialogs the window uses. Qt shows them to a person; tests script the answers.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A box with the text and one OK button; returns when it is dismissed.
  virtual void message(const std::string& text) = 0;
  // A box with the prompt and an empty one-line field; nullopt on Cancel.
  virtual std::optional<std::string> input(const std::string& prompt) = 0;
  // The standard file dialogs: the chosen full path, or an empty text on Cancel.
  virtual std::string open_file(const FileRequest& request) = 0;
  virtual std::string save_file(const FileRequest& request) = 0;
  // The question with the buttons Uložit, Neukládat and Zrušit; closing the box is Zrušit.
  virtual SaveChoice ask_save(const std::string& question) = 0;
  // The save dialog of an export: the name typed and the filter it was left on; a name typed
  // without an extension gets the chosen filter's.
  virtual SaveAnswer export_file(const FileRequest& request) = 0;
  // The standard print dialog (printer, paper, copies, pages) for a document of this title;
  // nullopt on Cancel.
  virtual std::optional<PrintChoice> print(const std::string& title) = 0;
  // "Nová skladba": what the new score starts from; nullopt on Cancel.
  virtual std::optional<NewScoreChoice> new_score() = 0;
  // A box with the prompt and a field holding `text` to change: one line, or several when
  // `lines` (a verse pasted with its line breaks). The text as left; nullopt on Cancel.
  virtual std::optional<std::string> edit_text(const std::string& prompt, const std::string& text,
                                               bool lines) = 0;
  // A box with the prompt and a list of `items`, the first one chosen: the index of the one
  // left chosen, nullopt on Cancel.
  virtual std::optional<std::size_t> choose(const std::string& prompt,
                                            const std::vector<std::string>& items) = 0;
};

}  // namespace ruvy
