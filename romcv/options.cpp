#include "romcv/options.h"

#include <utility>

#include "objfmt/file_replacement.h"
#include "romcv/sym_reader.h"
#include "romcv/text_input.h"

namespace romcv {

namespace {

constexpr std::size_t kOutputBufferSize = 1 << 16;

// Characters that may form the file name after option t. Only 7-bit ASCII
// letters and digits count, so a name can hold no drive or directory.
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

bool print_usage(ConverterState& st) {
  std::fputs("usage: romcv infile [outfile] [-options]\n", st.messages);
  return end_run(st, 1);
}

// True when `path` is one of the converter's inputs: the image, the default
// listing (whether or not it will be read) or a listing read so far.
bool is_input(const ConverterState& st, const std::string& path) {
  if (objfmt::same_file(path, st.image_name) || objfmt::same_file(path, st.base_name + ".sym")) return true;
  for (const std::string& listing : st.listings_read)
    if (objfmt::same_file(path, listing)) return true;
  return false;
}

// Creates the output file; refuses to truncate one of the inputs.
bool create_output(ConverterState& st, const std::string& path) {
  std::string why;
  if (is_input(st, path) || !st.created_output.open(path, why)) return false;
  std::FILE* f = st.created_output.stream();
  // Records go out through a large buffer: few writes for a whole image.
  // The buffer is the converter's own, since the C library may ignore the
  // size asked for when it is to allocate the buffer itself.
  st.output_buffer.resize(kOutputBufferSize);
  std::setvbuf(f, st.output_buffer.data(), _IOFBF, st.output_buffer.size());
  st.output_file = f;
  return true;
}

// The image's name up to the first period of its last path component (what
// follows the last '/'); a period that begins that component ends nothing.
std::string base_name_of(const std::string& image_name) {
  const std::size_t slash = image_name.rfind('/');
  const std::size_t component = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = image_name.find('.', component + 1);
  return image_name.substr(0, dot);
}

bool open_image(ConverterState& st, const std::string& path) {
  if (!is_openable_file(path)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // The image is read in 1024-byte blocks straight into the converter's own
  // buffer; the stream adds no buffer of its own.
  std::setvbuf(f, nullptr, _IONBF, 0);
  st.input_fd = f;
  st.image_name = path;
  st.base_name = base_name_of(path);
  return true;
}

// Reads one menu line, whole, without its newline. End of input gives an
// empty line.
std::string read_menu_line(ConverterState& st) {
  std::string line;
  read_text_line(st.menu_input, line, std::string::npos);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

// Prints the six menu lines and the prompt.
void show_menu(ConverterState& st) {
  std::fputs(
      "b -- set base address\n"
      "l -- lower case hex digits\n"
      "s -- spaced format for legibility\n"
      "t -- specify symbol table file\n"
      "x -- exit this program\n"
      ". -- send output to stdout\n"
      "options: ",
      st.messages);
  std::fflush(st.messages);
}

}  // namespace

bool do_options(ConverterState& st, const std::string& options) {
  // A menu line is carried out before the rest of the string whose '?' asked
  // for it, and may itself hold '?'. The strings still being carried out are
  // kept here rather than on the call stack, so that any number of nested
  // menus costs no stack.
  struct Pending {
    std::string text;
    std::size_t pos;
  };
  std::vector<Pending> pending;
  pending.push_back({options, 0});
  while (!pending.empty()) {
    Pending& cur = pending.back();
    if (cur.pos >= cur.text.size()) {
      pending.pop_back();
      continue;
    }
    const std::size_t at = cur.pos;
    switch (cur.text[at]) {
      case 'b':
      case 'B': cur.pos = get_hex(st.image_base, cur.text, at + 1) + 1; break;
      case 'l':
      case 'L':
        st.lower_case = true;
        ++cur.pos;
        break;
      case 's':
      case 'S':
        st.spaced = true;
        ++cur.pos;
        break;
      case 't':
      case 'T': {
        std::size_t end = at + 1;
        while (end < cur.text.size() && is_name_char(cur.text[end])) ++end;
        std::string name = cur.text.substr(at + 1, end - at - 1);
        cur.pos = end;  // the character that ended the name is carried out next
        if (!read_sym_file(st, name)) return false;
        break;
      }
      case 'x':
      case 'X': return end_run(st, 0);
      case '.':
        st.output_file = st.messages;
        ++cur.pos;
        break;
      case '?': {
        ++cur.pos;
        show_menu(st);
        std::string line = read_menu_line(st);
        pending.push_back({std::move(line), 0});  // `cur` is not used after this
        break;
      }
      case '-':
      case ' ': ++cur.pos; break;
      default:
        std::fputs("romcv: invalid option letter!\n", st.messages);
        ++cur.pos;
        break;
    }
  }
  return true;
}

bool scan_args(ConverterState& st, const std::vector<std::string>& args) {
  if (args.size() < 2) return print_usage(st);
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.empty() && (arg[0] == '.' || arg[0] == '-')) {
      if (!do_options(st, arg)) return false;
    } else if (!st.input_fd) {
      if (!open_image(st, arg)) {
        std::fputs("romcv: can't open input file!\n", st.messages);
        return end_run(st, 1);
      }
    } else if (!st.output_file) {
      if (!create_output(st, arg)) {
        std::fputs("romcv: can't open output file!\n", st.messages);
        return end_run(st, 1);
      }
    } else {
      std::fprintf(st.messages, "romcv: bad arg %s\n", arg.c_str());
      return end_run(st, 1);
    }
  }
  // Options but no image: there is nothing to convert and no name to make
  // the default names from.
  if (!st.input_fd) return print_usage(st);

  if (!st.output_file && !create_output(st, st.base_name + ".hex")) {
    std::fputs("romcv: can't open default output file!\n", st.messages);
    return end_run(st, 1);
  }
  if (st.cend == 0 && !read_sym_file(st, st.base_name + ".sym")) return false;

  std::fprintf(st.messages, "Base: %4x  Corg: %4x  Cend: %4x  Dorg: %4x  Dend: %4x\n",
               static_cast<unsigned>(st.image_base), static_cast<unsigned>(st.corg), static_cast<unsigned>(st.cend),
               static_cast<unsigned>(st.dorg), static_cast<unsigned>(st.dend));
  return true;
}

}  // namespace romcv
