#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exchange/read_any.h"
#include "score/model.h"
#include "score/pitch_counts.h"
#include "score/score_delta.h"

class QUndoStack;

namespace ruvy {

class Dialogs;
struct FileRequest;

inline constexpr char kSaveQuestion[] = "Uložit změny?";
// Uložit on a score read from another format: + the new file, + the end naming that format.
inline constexpr char kSavedBeside[] = "Skladba je uložena do nového souboru ";
inline constexpr char kSavedBesideEnd[] = "; soubor MusicXML zůstal, jak byl.";
inline constexpr char kSavedBesideMidiEnd[] = "; soubor MIDI zůstal, jak byl.";
inline constexpr char kSavedBesideAbcEnd[] = "; soubor ABC zůstal, jak byl.";
inline constexpr char kScoreFilter[] = "Skladby (*.xml)";
inline constexpr char kOpenFilter[] =
    "Skladby, MusicXML, ABC a MIDI (*.xml *.musicxml *.mxl *.abc *.mid *.midi)";
inline constexpr char kAllFilesFilter[] = "Všechny soubory (*)";

// The score the window shows, the file it belongs to and its history of changes: opening,
// the undo stack, the unsaved-changes question and where Uložit and Ulož jako write.
class Document {
 public:
  // What the file in use is; Uložit never writes a score file over a MusicXML, ABC or MIDI one.
  enum class Source { score_file, musicxml, midi, abc };

  explicit Document(Dialogs& dialogs);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Runs after every step of the history is done or undone, with what changed and the
  // selection that goes with the score as it now is.
  using StepShown =
      std::function<void(const ScoreDelta::Change& change, std::optional<std::size_t> selection)>;
  void set_on_step(StepShown shown) { on_step_ = std::move(shown); }

  // Reads `file` (a score file, MusicXML, ABC or MIDI), the reader's messages shown one box each.
  // When it can be used it becomes the document, with a new history; otherwise the document stays
  // as it was, after the error's message.
  bool open(const std::string& file, const exchange::ReadOptions& options = {});
  // Makes `score` the document, with a new history and no file yet: Uložit asks for a name.
  void start_new(Score score);
  // A new score nothing has been done to yet: its bar's rest gives way to the first note.
  bool is_untouched_new() const;

  // Makes `after` the score as one step of the history named `name`; the selections are what
  // undo and redo restore. False, and nothing recorded, when `after` equals the score.
  bool change(const QString& name, Score after, std::optional<std::size_t> selected_before,
              std::optional<std::size_t> selected_after);

  // Uložit: the text shown, then written to the file in use (beside it for MusicXML, ABC, MIDI).
  void save();
  // Ulož jako: the save dialog, then the new file becomes the one in use. Cancel changes
  // nothing. True when the score was written.
  bool save_as();
  // Writes the file in use: a score read from another format goes into a new score file beside it
  // (under a free .xml name, which is then the file in use); a new score asks for a name as
  // Ulož jako does. False after the message of a failed write, or when the name is cancelled.
  bool save_in_place();

  // The same for elements [first, first + removed) replaced by `inserted`, the rest of the score
  // as it is: the score is neither copied nor compared for it. With `bounds_follow` the pitch
  // bounds become those of the notes (as recompute_bounds gives them), else they stay.
  bool change_elements(const QString& name, std::size_t first, std::size_t removed,
                       std::vector<Element> inserted, bool bounds_follow,
                       std::optional<std::size_t> selected_before,
                       std::optional<std::size_t> selected_after);
  // The bounds of the notes as they are now, kept along with every step.
  PitchBounds pitch_bounds() const { return pitches_.bounds(); }

  bool has_unsaved_changes() const;
  // Asks "Uložit změny?" when there are changes not saved; true when the caller may go on
  // (saved, discarded, or nothing to ask).
  bool may_discard_changes();

  // What the save dialogs offer: the score filter, the folder and name of the file Uložit
  // would write.
  FileRequest save_request() const;
  // What the open dialogs offer: every file the program reads, in the same folder.
  FileRequest open_request() const;

  const Score& score() const { return score_; }
  const std::string& path() const { return path_; }
  Source source() const { return source_; }
  QUndoStack& undo_stack() { return *undo_; }

 private:
  class Step;

  bool save_to(const std::string& path);

  Dialogs& dialogs_;
  Score score_;
  PitchCounts pitches_;  // of score_'s notes
  std::string path_;
  Source source_ = Source::score_file;
  bool new_ = false;  // started by start_new, not read from a file
  std::unique_ptr<QUndoStack> undo_;
  StepShown on_step_;
};

}  // namespace ruvy
