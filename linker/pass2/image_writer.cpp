#include "linker/pass2/image_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/uio.h>
#include <unistd.h>

#include "linker/diagnostics.h"
#include "linker/link_context.h"
#include "linker/output_guard.h"

namespace linker {

void allocate_buffers(LinkContext& ctx, int count) {
  ctx.buffers.assign(static_cast<size_t>(count), PageBuffer{});
  ctx.buffer_count = count;
}

void open_output(LinkContext& ctx) {
  // The image is made beside its target and put in its place only when
  // complete (close_output), so that a failed link never loses the image an
  // earlier one made.
  std::string why;
  if (names_file_read(ctx, ctx.output_name) || !ctx.output_fd.open(ctx.output_name, why))
    fatal(ctx, "Cannot create output file: %s", ctx.output_name.c_str());
  // Pages are written and read whole, each after a seek: no stream buffer.
  std::setvbuf(ctx.output_fd.stream(), nullptr, _IONBF, 0);
  ctx.open_hook(ctx);
  verbose(ctx, "Cbase: %lx,  Dbase: %lx", static_cast<unsigned long>(static_cast<uint32_t>(ctx.cbase)),
          static_cast<unsigned long>(static_cast<uint32_t>(ctx.dbase)));
}

void set_output_size(LinkContext& ctx, uint32_t size) {
  ctx.output_size = size;
  ctx.last_page = static_cast<uint16_t>(size / kPageSize);
  if (size / kPageSize >= kPageCount) fatal(ctx, "Program is too large to link.");
  ctx.out_pos = static_cast<int32_t>(size - ctx.image_size);
}

void set_address(LinkContext& ctx, uint16_t addr) {
  int64_t pos = static_cast<int64_t>(addr) + (ctx.cur_segment == 0 ? ctx.cbase : ctx.dbase);
  ctx.out_pos =
      (pos < 0 || pos > static_cast<int64_t>(ctx.output_size)) ? kRejectedPosition : static_cast<int32_t>(pos);
  ctx.pc = addr;
}

void store_byte(LinkContext& ctx, uint16_t b) {
  int32_t page = ctx.out_pos >> 10;
  if (page < kPageCount && ctx.out_pos >= static_cast<int64_t>(ctx.output_size)) {
    // Past the end of the file (more bytes than a module's header declared):
    // such a byte never reaches the file and never touches another page.
    ctx.out_pos += 1;
    ctx.pc = static_cast<uint16_t>(ctx.pc + 1);
    return;
  }
  PageBuffer* buffer = page < kPageCount ? ctx.page_table[page].buffer : nullptr;
  if (!buffer) buffer = page_buffer(ctx, ctx.out_pos);
  buffer->data[ctx.out_pos & (kPageSize - 1)] = static_cast<uint8_t>(b & 0xFF);
  ctx.out_pos += 1;
  buffer->stamp = ctx.use_clock;
  ctx.use_clock = static_cast<uint16_t>(ctx.use_clock + 1);
  ctx.pc = static_cast<uint16_t>(ctx.pc + 1);
}

namespace {

void load_page(LinkContext& ctx, PageBuffer* buffer) {
  PageEntry& entry = ctx.page_table[buffer->page];
  if (entry.length == 0) {
    entry.length = buffer->page >= ctx.last_page ? static_cast<uint16_t>(ctx.output_size % kPageSize)
                                                 : static_cast<uint16_t>(kPageSize);
    std::memset(buffer->data, 0, sizeof buffer->data);
  } else {
    std::FILE* f = ctx.output_fd.stream();
    errno = 0;
    size_t n = 0;
    if (std::fseek(f, static_cast<long>(buffer->page) * kPageSize, SEEK_SET) == 0)
      n = std::fread(buffer->data, 1, kPageSize, f);
    if (n == 0) fatal(ctx, "I/O error (%d) reading output file", errno);
    entry.length = static_cast<uint16_t>(n);
  }
  buffer->length = entry.length;
  entry.buffer = buffer;
}

void flush_page(LinkContext& ctx, PageBuffer* buffer) {
  PageEntry& entry = ctx.page_table[buffer->page];
  std::FILE* f = ctx.output_fd.stream();
  size_t written = 0;
  if (std::fseek(f, static_cast<long>(buffer->page) * kPageSize, SEEK_SET) == 0)
    written = std::fwrite(buffer->data, 1, entry.length, f);
  if (written != entry.length) fatal(ctx, "Out of disk space!");
  entry.buffer = nullptr;
}

}  // namespace

PageBuffer* page_buffer(LinkContext& ctx, int32_t pos) {
  int32_t page = pos >> 10;
  if (page >= kPageCount || page < 0) fatal(ctx, "Attempt to initialize data in root.");
  if (ctx.page_table[page].buffer) return ctx.page_table[page].buffer;

  // The first buffer never given a page is taken at once; otherwise the
  // oldest, ties going to the one nearest the start of the pool.
  PageBuffer* choice = nullptr;
  uint16_t oldest = 0;
  for (PageBuffer& b : ctx.buffers) {
    if (b.length == 0) {
      choice = &b;
      break;
    }
    uint16_t age = static_cast<uint16_t>(ctx.use_clock - b.stamp);
    if (!choice || age > oldest) {
      choice = &b;
      oldest = age;
    }
  }
  if (choice->length != 0) flush_page(ctx, choice);
  choice->page = static_cast<uint16_t>(page);
  load_page(ctx, choice);
  return choice;
}

namespace {

// Writes the runs of pages gathered, one after the other in the file, in one
// call; a short write is the disk running full.
class PageRun {
 public:
  explicit PageRun(LinkContext& ctx) : ctx_(ctx) {}
  void add(int page, const uint8_t* bytes, uint16_t length) {
    if (count_ == kMaxPieces || (count_ > 0 && page != next_page_)) write();
    if (count_ == 0) first_page_ = page;
    pieces_[count_++] = iovec{const_cast<uint8_t*>(bytes), length};
    total_ += length;
    next_page_ = page + 1;
  }
  void write() {
    if (count_ == 0) return;
    const int fd = ::fileno(ctx_.output_fd.stream());
    const off_t at = static_cast<off_t>(first_page_) * kPageSize;
    ssize_t written;
    do {
      written = ::pwritev(fd, pieces_, count_, at);
    } while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(total_)) fatal(ctx_, "Out of disk space!");
    count_ = 0;
    total_ = 0;
  }

 private:
  static constexpr int kMaxPieces = kPageCount;
  LinkContext& ctx_;
  iovec pieces_[kMaxPieces];
  int count_ = 0;
  size_t total_ = 0;
  int first_page_ = 0;
  int next_page_ = 0;
};

}  // namespace

void flush_image(LinkContext& ctx) {
  // Every page of the image not in the file yet goes there: those held in
  // memory, and as zeros those never brought in. Pages that are neighbours
  // in the file are written together.
  static const uint8_t zeros[kPageSize] = {};
  PageRun run(ctx);
  for (int page = 0; page <= ctx.last_page; ++page) {
    PageEntry& entry = ctx.page_table[page];
    if (entry.length == 0) {
      entry.length =
          page == ctx.last_page ? static_cast<uint16_t>(ctx.output_size % kPageSize) : static_cast<uint16_t>(kPageSize);
      if (entry.length == 0) break;
      run.add(page, zeros, entry.length);
    } else if (entry.buffer) {
      run.add(page, entry.buffer->data, entry.length);
      entry.buffer = nullptr;
    }
  }
  run.write();
  std::fflush(ctx.output_fd.stream());
}

void close_output(LinkContext& ctx) {
  std::string why;
  if (ctx.output_fd.commit(why)) return;
  if (ctx.output_fd.write_failed()) fatal(ctx, "Out of disk space!");
  fatal(ctx, "Cannot create output file: %s", ctx.output_name.c_str());
}

}  // namespace linker
