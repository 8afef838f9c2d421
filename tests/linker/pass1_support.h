// Helpers shared by the tests of object input and pass 1: an in-process link
// context whose messages are captured, modules fed straight to the symbol
// table, and views of the type lists.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "linker/link_context.h"
#include "linker/pass1/input_stream.h"
#include "linker/pass1/object_records.h"
#include "linker/pass1/symbol_table.h"
#include "tools/objbuild/object_builder.h"

namespace pass1test {

// Everything written to a temporary FILE*, read back as text.
class Capture {
 public:
  Capture() : file_(std::tmpfile()) {}
  ~Capture() {
    if (file_) std::fclose(file_);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::FILE* file() const { return file_; }

  std::string text() const {
    std::fflush(file_);
    long end = std::ftell(file_);
    std::string s(static_cast<size_t>(end), '\0');
    std::rewind(file_);
    size_t got = std::fread(s.data(), 1, s.size(), file_);
    s.resize(got);
    std::fseek(file_, 0, SEEK_END);
    return s;
  }

 private:
  std::FILE* file_;
};

// A link context as pass 1 finds it: the linker-defined symbols entered and
// every message captured.
struct Pass1Context {
  linker::LinkContext ctx;
  Capture out;

  explicit Pass1Context(bool init = true) {
    ctx.out = out.file();
    if (init) ctx.symbols.init_symbols();
  }
  std::string messages() const { return out.text(); }

  // Makes `file` and `module` the context of diagnostics, as reading a
  // module header does.
  void set_context(const std::string& file, const std::string& module) {
    ctx.current_file_name = file;
    ctx.current_file = &ctx.current_file_name;
    ctx.module_header.name = linker::name_from(module);
  }

  // Enters the symbol records of a module the way read_module hands them to
  // the symbol table: the input positioned at the first record, with the
  // running segment sizes as they stand.
  void enter(const objbuild::Module& m, const std::string& file = "m.o") {
    objbuild::Bytes bytes = m.build();
    linker::ModuleHeader h = linker::decode_header(bytes.data());
    set_context(file, m.name());
    ctx.input_stream = linker::InputStream::from_bytes(bytes);
    ctx.input_stream->seek(h.symbol_offset);
    linker::enter_symbols(ctx, h.symbol_count());
  }

  linker::SymbolEntry* find(const std::string& name) const { return ctx.symbols.lookup_symbol(name); }

  // The entry of that name; a test failure and a blank entry when there is none.
  const linker::SymbolEntry& sym(const std::string& name) const {
    static const linker::SymbolEntry missing{};
    if (const linker::SymbolEntry* e = find(name)) return *e;
    ADD_FAILURE() << "no symbol " << name;
    return missing;
  }
};

inline std::string entry_name(const linker::SymbolEntry* e) { return std::string(linker::name_text(e->name)); }

// The named nodes of a type list, from its head node through its tail node.
inline std::vector<std::string> names_on(const linker::SymbolEntry* head) {
  std::vector<std::string> names;
  for (const linker::SymbolEntry* e = head; e; e = e->next)
    if (!e->unnamed()) names.push_back(entry_name(e));
  return names;
}

// The lists as "abs", "code", "data", "udata", "common", "extern", or ""
// when the entry lies on none; "several" would break the table's invariant.
inline std::string list_holding(const linker::SymbolTable& st, const linker::SymbolEntry* entry) {
  struct List {
    const char* name;
    const linker::SymbolEntry* head;
  };
  const List lists[] = {{"abs", &st.abs_head}, {"code", st.corg},           {"data", st.dorg},
                        {"udata", st.uorg},    {"common", &st.common_head}, {"extern", &st.extern_head}};
  std::string found;
  for (const List& l : lists) {
    for (const linker::SymbolEntry* e = l.head->next; e && e->next; e = e->next) {
      if (e != entry) continue;
      found = found.empty() ? l.name : "several";
    }
  }
  return found;
}

// The tail node of each list, to check that an entry was appended last.
inline const linker::SymbolEntry* tail_of(const linker::SymbolTable& st, const std::string& list) {
  if (list == "abs") return &st.abs_tail;
  if (list == "code") return st.cend;
  if (list == "data") return st.dend;
  if (list == "udata") return st.uend;
  if (list == "common") return &st.common_tail;
  if (list == "extern") return &st.extern_tail;
  return nullptr;
}

}  // namespace pass1test
