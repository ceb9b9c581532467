#include "ui/document.h"

#include <QFileInfo>
#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>
#include <span>

#include "exchange/read_any.h"
#include "score/edit.h"
#include "score/reasons.h"
#include "score/save_file.h"
#include "score/score_delta.h"
#include "score/writer.h"
#include "ui/dialogs.h"
#include "ui/file_names.h"

namespace ruvy {

// One step of the history: what changed in the score, and the selection before and after.
class Document::Step : public QUndoCommand {
 public:
  Step(Document& document, const QString& name, ScoreDelta delta,
       std::optional<std::size_t> selected_before, std::optional<std::size_t> selected_after)
      : QUndoCommand(name),
        document_(document),
        delta_(std::move(delta)),
        selected_before_(selected_before),
        selected_after_(selected_after) {}
  void undo() override {
    const ScoreDelta::Change change = delta_.backward();
    step([&](Score& score) { delta_.revert(score); }, change);
    shown(change, selected_before_);
  }
  void redo() override {
    const ScoreDelta::Change change = delta_.forward();
    step([&](Score& score) { delta_.apply(score); }, change);
    shown(change, selected_after_);
  }

 private:
  // The pitch counts follow the elements the step replaces.
  template <class Run>
  void step(Run run, const ScoreDelta::Change& change) {
    const std::span<const Element> elements(document_.score_.elements);
    document_.pitches_.remove(elements.subspan(change.first, change.removed));
    run(document_.score_);
    document_.pitches_.add(
        std::span<const Element>(document_.score_.elements).subspan(change.first, change.inserted));
  }

  void shown(const ScoreDelta::Change& change, std::optional<std::size_t> selection) {
    if (document_.on_step_) document_.on_step_(change, selection);
  }

  Document& document_;
  ScoreDelta delta_;
  std::optional<std::size_t> selected_before_;
  std::optional<std::size_t> selected_after_;
};

Document::Document(Dialogs& dialogs) : dialogs_(dialogs), undo_(std::make_unique<QUndoStack>()) {}

Document::~Document() {
  // The steps call back into whoever shows the score, which may already be going.
  on_step_ = nullptr;
  undo_.reset();
}

bool Document::open(const std::string& file, const exchange::ReadOptions& options) {
  exchange::Opened opened = exchange::read_any(file, options);
  ReadResult& read = opened.read;
  for (const std::string& message : read.messages) dialogs_.message(message);
  if (!read.ok()) {
    dialogs_.message(with_reason(*read.error, read.reason, "\n"));
    return false;
  }
  undo_->clear();
  new_ = false;
  path_ = file;
  source_ = opened.format == exchange::Format::skladba ? Source::score_file
            : opened.format == exchange::Format::midi  ? Source::midi
            : opened.format == exchange::Format::abc   ? Source::abc
                                                       : Source::musicxml;
  score_ = std::move(read.score);
  pitches_ = PitchCounts(score_.elements);
  return true;
}

void Document::start_new(Score score) {
  undo_->clear();
  path_.clear();
  source_ = Source::score_file;
  new_ = true;
  score_ = std::move(score);
  pitches_ = PitchCounts(score_.elements);
}

bool Document::is_untouched_new() const { return new_ && undo_->index() == 0 && is_blank(score_); }

bool Document::change(const QString& name, Score after, std::optional<std::size_t> selected_before,
                      std::optional<std::size_t> selected_after) {
  ScoreDelta delta(score_, after);
  if (delta.empty()) return false;
  undo_->push(new Step(*this, name, std::move(delta), selected_before, selected_after));
  return true;
}

bool Document::change_elements(const QString& name, std::size_t first, std::size_t removed,
                               std::vector<Element> inserted, bool bounds_follow,
                               std::optional<std::size_t> selected_before,
                               std::optional<std::size_t> selected_after) {
  first = std::min(first, score_.elements.size());
  removed = std::min(removed, score_.elements.size() - first);
  PitchBounds bounds{score_.min_vyska, score_.max_vyska};
  if (bounds_follow) {
    // The counts as the step would leave them, then back: the step itself moves them on.
    const std::span<const Element> old =
        std::span<const Element>(score_.elements).subspan(first, removed);
    pitches_.remove(old);
    pitches_.add(inserted);
    bounds = pitches_.bounds();
    pitches_.remove(inserted);
    pitches_.add(old);
  }
  ScoreDelta delta = ScoreDelta::of_range(score_, first, removed, std::move(inserted), bounds);
  if (delta.empty()) return false;
  undo_->push(new Step(*this, name, std::move(delta), selected_before, selected_after));
  return true;
}

bool Document::has_unsaved_changes() const { return !undo_->isClean(); }

bool Document::may_discard_changes() {
  if (!has_unsaved_changes()) return true;
  switch (dialogs_.ask_save(kSaveQuestion)) {
    case SaveChoice::Save:
      return save_in_place();
    case SaveChoice::Discard:
      return true;
    case SaveChoice::Cancel:
      return false;
  }
  return false;
}

FileRequest Document::save_request() const {
  FileRequest request;
  request.filters = {kScoreFilter, kAllFilesFilter};
  request.suffix = "xml";
  if (!path_.empty()) {
    // A score read from MusicXML is offered under the name Uložit would give it, never over
    // the MusicXML file.
    const QFileInfo current(
        qpath(source_ != Source::score_file ? exchange::skladba_path_beside(path_) : path_));
    request.folder = native(current.absolutePath());
    request.name = native(current.fileName());
  } else {
    request.name = title_file_name(score_.nazev, ".xml");  // a new score: its title
  }
  return request;
}

FileRequest Document::open_request() const {
  FileRequest request = save_request();
  request.filters.front() = kOpenFilter;
  request.name.clear();  // the name is proposed for saving only
  request.suffix.clear();
  return request;
}

bool Document::save_to(const std::string& path) {
  try {
    // A FIFO no one reads would freeze the window: refused at once instead.
    save_file(path, sestav_xml(score_), FifoOpen::fail_without_reader);
  } catch (const SaveError& error) {
    dialogs_.message(with_reason(error.what(), error.reason(), "\n"));
    return false;
  }
  undo_->setClean();
  return true;
}

bool Document::save_in_place() {
  if (path_.empty()) return save_as();
  if (source_ == Source::score_file) return save_to(path_);
  const std::string beside = exchange::skladba_path_beside(path_);
  if (!save_to(beside)) return false;
  const char* end = source_ == Source::midi  ? kSavedBesideMidiEnd
                    : source_ == Source::abc ? kSavedBesideAbcEnd
                                             : kSavedBesideEnd;
  source_ = Source::score_file;
  path_ = beside;
  dialogs_.message(kSavedBeside + path_ + end);
  return true;
}

void Document::save() {
  dialogs_.message(sestav_xml(score_));
  save_in_place();
}

bool Document::save_as() {
  const FileRequest request = save_request();
  std::string chosen = dialogs_.save_file(request);
  if (chosen.empty()) return false;  // cancelled: nothing saved, nothing changed
  if (QFileInfo(qpath(chosen)).suffix().isEmpty()) chosen += "." + request.suffix;
  if (!save_to(chosen)) return false;
  path_ = chosen;
  source_ = Source::score_file;
  new_ = false;
  return true;
}

}  // namespace ruvy
