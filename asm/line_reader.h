// Where the next line comes from: the stack of open files (the include
// chain) and of running expansions (macros, repeat blocks).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asm/macros.h"
#include "asm/source.h"

namespace zlas {

// A line as the reader hands it out. Its text is a view of the file's text,
// or of the reader's own buffer for a line an expansion made: it holds
// until the next line is read.
struct SourceLine {
  std::string_view text;
  Position at;            // column 0: the line as a whole
  bool expanded = false;  // made by an expansion
  bool too_long = false;  // longer than kMaxLineLength: `text` is empty
};

class LineReader {
 public:
  explicit LineReader(const SourceSet& sources) : sources_(sources) {}

  void push_file(int file, int context, size_t conditional_depth);
  void push_expansion(Expansion expansion);
  // Below the innermost frame: what is read once that frame has ended.
  void push_expansion_below_top(Expansion expansion);
  size_t depth() const { return frames_.size(); }
  // The next line; false at the end, or when the budget is spent. The
  // common case, a line of the innermost file within the budget, is taken
  // here; every other case, and the end of a frame, in next_in_general.
  bool next(SourceLine& line) {
    if (frames_.empty() || steps_ >= limit_ || spent_) return next_in_general(line);
    Frame& f = frames_.back();
    if (!f.is_file || f.offset >= f.source->text.size()) return next_in_general(line);
    ++steps_;
    ++f.line;
    line.text = SourceSet::next_line(*f.source, f.offset);
    line.at = Position{f.file, f.line, 0, f.context};
    line.expanded = false;
    line.too_long = line.text.size() > kMaxLineLength;
    if (line.too_long) line.text = {};
    return true;
  }

  // When the next line next() would hand out is the next line of file
  // `file` read at the top (no context), within the budget: how many lines
  // of it the budget leaves, with `line` that line's number; 0 otherwise.
  uint64_t top_lines_left(int file, int& line) const {
    if (frames_.empty() || steps_ >= limit_ || spent_) return 0;
    const Frame& f = frames_.back();
    if (!f.is_file || f.file != file || f.context >= 0 || f.offset >= f.source->text.size()) return 0;
    line = f.line + 1;
    return limit_ - steps_;
  }
  // Those lines, `lines` of them (no more than top_lines_left), are passed
  // as next() would hand them out, without reading them: the line after
  // them starts `characters` after the first one's start.
  void step_over(size_t lines, size_t characters) {
    Frame& f = frames_.back();
    steps_ += lines;
    f.line += static_cast<int>(lines);
    f.offset += characters;
  }

  // The work a pass may do: every line handed out and every iteration of
  // a repeat or macro body begun (an empty body too) is one step, and the
  // lines of expansions may hold kExpandedCharactersPerStep characters a
  // step in all. Once more than `steps` are taken, or more characters
  // expanded, next() gives no more lines and budget_spent() tells where:
  // the line, or the block whose iterations ran on; text_spent() tells
  // which of the two ran out.
  static constexpr uint64_t kExpandedCharactersPerStep = 64;
  void set_budget(uint64_t steps) {
    limit_ = steps;
    steps_ = 0;
    text_limit_ = steps > UINT64_MAX / kExpandedCharactersPerStep ? UINT64_MAX : steps * kExpandedCharactersPerStep;
    text_ = 0;
    text_spent_ = false;
    spent_.reset();
  }
  const std::optional<Position>& budget_spent() const { return spent_; }
  bool text_spent() const { return text_spent_; }
  uint64_t text_limit() const { return text_limit_; }

  // EXITM: the innermost macro expansion ends here.
  void exit_macro();
  // END: nothing more is read.
  void stop() { frames_.clear(); }

  size_t expansion_depth() const { return expansions_; }
  size_t include_depth() const;
  bool file_open(int file) const;
  // The innermost expansion, if the line came from one.
  Expansion* innermost_expansion();

  // Called when a frame ends, with the conditional depth it started at.
  std::function<void(size_t conditional_depth, const Position& end)> on_frame_end;

 private:
  struct Frame {
    bool is_file = true;
    int file = -1;
    const SourceFile* source = nullptr;  // the file, which stays in place
    int line = 0;                        // lines read so far
    size_t offset = 0;                   // where the next line of the file starts: none at its text's end
    int context = -1;
    size_t conditional_depth = 0;
    Expansion expansion;
  };
  void pop();
  bool next_in_general(SourceLine& line);

  const SourceSet& sources_;
  std::vector<Frame> frames_;
  std::string expanded_;  // the text of the last line an expansion made
  size_t expansions_ = 0;
  uint64_t limit_ = UINT64_MAX;
  uint64_t steps_ = 0;
  uint64_t text_limit_ = UINT64_MAX;
  uint64_t text_ = 0;  // characters of expanded lines handed out
  bool text_spent_ = false;
  std::optional<Position> spent_;
};

}  // namespace zlas
