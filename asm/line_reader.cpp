// The line reader: files and expansions, innermost first.
#include "asm/line_reader.h"

namespace zlas {

// Hands out source lines from a stack of frames, each an open file or a running expansion, and
// reads from the back one. The header's next() serves ordinary file lines itself and leaves
// expansions, ended frames and the budget to next_in_general. A frame that runs dry is popped and
// reported through on_frame_end, and the frame beneath resumes where it stood.
void LineReader::push_file(int file, int context, size_t conditional_depth) {
  Frame f;
  f.file = file;
  f.source = &sources_.file(file);
  f.context = context;
  f.conditional_depth = conditional_depth;
  frames_.push_back(std::move(f));
}

void LineReader::push_expansion(Expansion expansion) {
  Frame f;
  f.is_file = false;
  f.conditional_depth = expansion.conditional_depth;
  f.expansion = std::move(expansion);
  frames_.push_back(std::move(f));
  ++expansions_;
}

void LineReader::push_expansion_below_top(Expansion expansion) {
  Frame f;
  f.is_file = false;
  f.conditional_depth = expansion.conditional_depth;
  f.expansion = std::move(expansion);
  // With no frame open it simply becomes the only one.
  frames_.insert(frames_.empty() ? frames_.end() : frames_.end() - 1, std::move(f));
  ++expansions_;
}

void LineReader::pop() {
  Frame& f = frames_.back();
  Position end;
  if (f.is_file) {
    end = Position{f.file, f.line, 0, f.context};
  } else {
    --expansions_;
    end = f.expansion.body->empty() ? Position{} : f.expansion.body->back().at;
    end.context = f.expansion.context;
  }
  // Copied out because `f` dangles after pop_back; the callback then sees the stack without the
  // ended frame.
  const size_t depth = f.conditional_depth;
  frames_.pop_back();
  if (on_frame_end) on_frame_end(depth, end);
}

bool LineReader::next_in_general(SourceLine& line) {
  while (!spent_ && !frames_.empty()) {
    Frame& f = frames_.back();
    bool got = false;
    if (f.is_file) {
      if (f.offset < f.source->text.size()) {
        ++f.line;
        line.text = SourceSet::next_line(*f.source, f.offset);
        line.at = Position{f.file, f.line, 0, f.context};
        line.expanded = false;
        got = true;
      }
    } else if (f.expansion.next_line(expanded_, line.at, steps_, limit_)) {
      line.text = expanded_;
      line.expanded = true;
      // A false next_line means either a finished expansion or a budget used up by its iterations;
      // only the step count tells them apart.
      got = true;
    } else if (steps_ > limit_) {
      spent_ = f.expansion.context >= 0 ? sources_.context(f.expansion.context).at : Position{};
      return false;
    }
    if (got) {
      if (line.expanded) text_ += line.text.size();
      text_spent_ = text_ > text_limit_;
      // With a budget of 3, the third line still goes out and the fourth makes steps_ 4 and is
      // withheld.
      if (++steps_ > limit_ || text_spent_) {
        spent_ = line.at;
        spent_->column = 1;
        return false;
      }
      line.too_long = line.text.size() > kMaxLineLength;
      if (line.too_long) line.text = {};
      return true;
    }
    pop();
  }
  return false;
}

// Repeat blocks running inside the macro are dropped with it, but a file frame stops the search
// and stays open.
void LineReader::exit_macro() {
  while (!frames_.empty()) {
    const bool macro = !frames_.back().is_file && frames_.back().expansion.kind == BlockKind::Macro;
    const bool file = frames_.back().is_file;
    if (file) return;
    pop();
    if (macro) return;
  }
}

size_t LineReader::include_depth() const {
  size_t n = 0;
  for (const Frame& f : frames_) n += f.is_file ? 1 : 0;
  return n;
}

bool LineReader::file_open(int file) const {
  for (const Frame& f : frames_)
    if (f.is_file && f.file == file) return true;
  return false;
}

Expansion* LineReader::innermost_expansion() {
  for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
    if (it->is_file) return nullptr;
    return &it->expansion;
  }
  return nullptr;
}

}  // namespace zlas
