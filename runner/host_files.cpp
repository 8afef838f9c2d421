/*
 * Carries out CP/M file calls on files in host folders. An FCB in the machine's memory gives a
 * drive and an upper-case name; file_for uses that pair as the key into open_, opening the host
 * file on demand, and read_record and write_record move 128 bytes between it and the DMA address.
 * search_next hands out the list that search_first left. Failed reads and writes end up in fault_,
 * failed makes, erases and renames in warnings_.
 */
#include "runner/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "runner/memory_map.h"

namespace zlrun {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRecord = 128;
constexpr uint32_t kMaxRecords = 65536;  // 8 MB, the most a CP/M 2.2 file holds

// FCB fields.
constexpr uint16_t kExtent = 12, kModule = 14, kRecordCount = 15, kCurrent = 32, kRandom = 33;

bool name_char(unsigned char c) { return c > ' ' && c < 0x7F && !std::strchr("<>.,;:=?*[]/\\|\"", c); }

bool matches(const CpmName& pattern, const CpmName& name) {
  for (size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

bool has_wildcard(const CpmName& n) { return std::find(n.begin(), n.end(), '?') != n.end(); }

std::string os_error() { return std::strerror(errno); }

}  // namespace

// Splits at the first dot: "read.me" gives "READ    ME ". "a.b.c" fails because its type "b.c"
// holds a dot, and ".rc" because its base is empty. "name." is refused too, since host_name_of
// would give it back without the dot.
std::optional<CpmName> cpm_name_of(const std::string& host_name) {
  CpmName n;
  n.fill(' ');
  auto dot = host_name.find('.');
  std::string base = host_name.substr(0, dot);
  std::string type = dot == std::string::npos ? "" : host_name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || type.size() > 3) return std::nullopt;
  if (dot != std::string::npos && type.empty()) return std::nullopt;
  for (size_t i = 0; i < base.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(base[i]);
    if (!name_char(c)) return std::nullopt;
    n[i] = static_cast<uint8_t>(std::toupper(c));
  }
  for (size_t i = 0; i < type.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(type[i]);
    if (!name_char(c)) return std::nullopt;
    n[8 + i] = static_cast<uint8_t>(std::toupper(c));
  }
  return n;
}

std::string host_name_of(const CpmName& name) {
  std::string base(name.begin(), name.begin() + 8), type(name.begin() + 8, name.end());
  // For an all-blank part find_last_not_of gives npos, and npos + 1 is 0, so the whole part is
  // erased.
  base.erase(base.find_last_not_of(' ') + 1);
  type.erase(type.find_last_not_of(' ') + 1);
  return type.empty() ? base : base + "." + type;
}

HostFiles::HostFiles(Machine& m, const std::array<std::optional<std::string>, 16>& drives)
    : m_(m), drives_(drives), dma_(kDefaultDma) {}

HostFiles::~HostFiles() {
  for (auto& [key, f] : open_)
    if (f.fd >= 0) ::close(f.fd);
}

void HostFiles::reset() {
  current_ = 0;
  dma_ = kDefaultDma;
}

uint8_t HostFiles::select(uint8_t drive) {
  if (drive >= drives_.size() || !drives_[drive]) return 0xFF;
  current_ = drive;
  return 0;
}

std::optional<std::string> HostFiles::take_fault() {
  // Moving from an optional leaves it engaged, so without the reset the same fault would be given
  // again.
  auto f = std::move(fault_);
  fault_.reset();
  return f;
}

std::vector<std::string> HostFiles::take_warnings() { return std::exchange(warnings_, {}); }

void HostFiles::fail(const std::string& text) {
  if (!fault_) fault_ = text;
}

std::optional<uint8_t> HostFiles::drive_of(uint16_t fcb) const {
  uint8_t d = m_.read(fcb);
  // The FCB counts drives from 1: 2 gives 1, which is B:. A byte such as 20h gives 0 - 1, which
  // wraps to 255 and fails the range test below.
  uint8_t drive = d == 0 || d == '?' ? current_ : static_cast<uint8_t>((d & 0x1F) - 1);
  if (drive >= drives_.size() || !drives_[drive]) return std::nullopt;
  return drive;
}

CpmName HostFiles::name_at(uint16_t addr) const {
  CpmName n;
  for (size_t i = 0; i < n.size(); ++i) {
    uint8_t c = m_.read(static_cast<uint16_t>(addr + i)) & 0x7F;  // attribute bits off
    n[i] = static_cast<uint8_t>(std::toupper(c));
  }
  return n;
}

// The folder's files that have a CP/M name, sorted by host name; of two host
// names for one CP/M name the first in that order stands.
std::vector<HostFiles::Entry> HostFiles::list(uint8_t drive) const {
  std::vector<Entry> entries;
  std::error_code ec;
  // A folder that cannot be read sets ec and ends the walk. type_ec is apart from it, so one file
  // whose type cannot be read is skipped without stopping the rest.
  for (fs::directory_iterator it(*drives_[drive], ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    std::string host = it->path().filename().string();
    if (auto n = cpm_name_of(host)) entries.push_back({*n, host});
  }
  // Directory order is not fixed, so the sort makes the choice between "FOO.TXT" and "foo.txt" the
  // same every time: "FOO.TXT", as capitals come first.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.host < b.host; });
  std::vector<Entry> unique;
  for (const Entry& e : entries)
    if (std::none_of(unique.begin(), unique.end(), [&](const Entry& u) { return u.name == e.name; }))
      unique.push_back(e);
  return unique;
}

std::vector<HostFiles::Entry> HostFiles::matching(uint8_t drive, const CpmName& pattern) const {
  std::vector<Entry> found;
  for (const Entry& e : list(drive))
    if (matches(pattern, e.name)) found.push_back(e);
  return found;
}

// The open host file behind an FCB, opened now when it is not yet; for
// writing it is opened for reading and writing. Nothing when no host file
// has the name (or a host failure was recorded).
HostFiles::OpenFile* HostFiles::file_for(uint16_t fcb, bool for_writing) {
  auto drive = drive_of(fcb);
  if (!drive) return nullptr;
  // The key is the drive and name, not the FCB's address, so copies of an FCB share one
  // descriptor.
  Key key{*drive, name_at(static_cast<uint16_t>(fcb + 1))};
  auto it = open_.find(key);
  if (it == open_.end()) {
    auto found = matching(*drive, key.second);
    // A pattern could find a file, but the key must name exactly one, so '?' is refused; open puts
    // a real name into the FCB first.
    if (found.empty() || has_wildcard(key.second)) return nullptr;
    OpenFile f;
    f.path = (fs::path(*drives_[*drive]) / found.front().host).string();
    it = open_.emplace(key, f).first;
  }
  OpenFile& f = it->second;
  // A file first read is opened read-only and reopened for both at the first write, so a file the
  // host lets be read but not written can still be read.
  if (f.fd < 0 || (for_writing && !f.writable)) {
    int fd = ::open(f.path.c_str(), (for_writing ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
      fail("cannot " + std::string(for_writing ? "write " : "read ") + f.path + ": " + os_error());
      open_.erase(it);
      return nullptr;
    }
    if (f.fd >= 0) ::close(f.fd);
    f.fd = fd;
    f.writable = for_writing;
  }
  return &f;
}

void HostFiles::forget(const Key& key) {
  auto it = open_.find(key);
  if (it == open_.end()) return;
  if (it->second.fd >= 0) ::close(it->second.fd);
  open_.erase(it);
}

uint32_t HostFiles::records_of(const OpenFile& f) const {
  struct stat st;
  if (fstat(f.fd, &st) != 0) return 0;
  uint64_t records = (static_cast<uint64_t>(st.st_size) + kRecord - 1) / kRecord;
  return static_cast<uint32_t>(std::min<uint64_t>(records, kMaxRecords));
}

// The record count of the FCB's extent, from the file's size.
void HostFiles::set_record_count(uint16_t fcb, uint32_t records) {
  // An extent is 128 records and a module 32 extents. With 300 records, extent 1 starts at 128 and
  // is full (128), extent 2 starts at 256 and has 44, and extent 3 has 0.
  uint32_t extent = (m_.read(static_cast<uint16_t>(fcb + kModule)) & 0x3Fu) * 32u +
                    (m_.read(static_cast<uint16_t>(fcb + kExtent)) & 0x1Fu);
  uint32_t base = extent * 128u;
  uint32_t rc = records > base ? std::min(records - base, 128u) : 0;
  m_.write(static_cast<uint16_t>(fcb + kRecordCount), static_cast<uint8_t>(rc == 128 ? 0x80 : rc));
}

namespace {

// The current record is added unmasked, so extent 0 with current record 128 means record 128, the
// first of extent 1. read_sequential and write_sequential leave the FCB so after record 127.
uint32_t sequential_record(const Machine& m, uint16_t fcb) {
  return (m.read(static_cast<uint16_t>(fcb + kModule)) & 0x3Fu) * 4096u +
         (m.read(static_cast<uint16_t>(fcb + kExtent)) & 0x1Fu) * 128u + m.read(static_cast<uint16_t>(fcb + kCurrent));
}

// Places the FCB's extent, module and current record at `record`, with the
// current record `current` (the record itself, or the one after it).
void place(Machine& m, uint16_t fcb, uint32_t record, uint8_t current) {
  m.write(static_cast<uint16_t>(fcb + kExtent), static_cast<uint8_t>((record >> 7) & 0x1F));
  m.write(static_cast<uint16_t>(fcb + kModule), static_cast<uint8_t>((record >> 12) & 0x3F));
  m.write(static_cast<uint16_t>(fcb + kCurrent), current);
}

uint32_t random_record(const Machine& m, uint16_t fcb) {
  return m.read(static_cast<uint16_t>(fcb + kRandom)) | m.read(static_cast<uint16_t>(fcb + kRandom + 1)) << 8 |
         static_cast<uint32_t>(m.read(static_cast<uint16_t>(fcb + kRandom + 2))) << 16;
}

void set_random(Machine& m, uint16_t fcb, uint32_t record) {
  m.write(static_cast<uint16_t>(fcb + kRandom), static_cast<uint8_t>(record & 0xFF));
  m.write(static_cast<uint16_t>(fcb + kRandom + 1), static_cast<uint8_t>((record >> 8) & 0xFF));
  m.write(static_cast<uint16_t>(fcb + kRandom + 2), static_cast<uint8_t>((record >> 16) & 0xFF));
}

}  // namespace

uint8_t HostFiles::open(uint16_t fcb) {
  auto drive = drive_of(fcb);
  if (!drive) return 0xFF;
  auto found = matching(*drive, name_at(static_cast<uint16_t>(fcb + 1)));
  if (found.empty()) return 0xFF;
  // A name with '?' is replaced by the first match, since file_for takes no pattern and later
  // calls find the file by the name in the FCB.
  for (size_t i = 0; i < 11; ++i) m_.write(static_cast<uint16_t>(fcb + 1 + i), found.front().name[i]);
  OpenFile* f = file_for(fcb, false);
  if (!f) return 0xFF;
  set_record_count(fcb, records_of(*f));
  return 0;
}

uint8_t HostFiles::close(uint16_t fcb) {
  auto drive = drive_of(fcb);
  if (!drive) return 0xFF;
  CpmName name = name_at(static_cast<uint16_t>(fcb + 1));
  // Records were written straight through pwrite, so nothing is held back here. A later read or
  // write with the same FCB opens the file again.
  forget({*drive, name});
  return matching(*drive, name).empty() ? 0xFF : 0;
}

uint8_t HostFiles::search_first(uint16_t fcb) {
  found_.clear();
  found_next_ = 0;
  if (auto drive = drive_of(fcb)) {
    found_drive_ = *drive;
    found_ = matching(*drive, name_at(static_cast<uint16_t>(fcb + 1)));
  }
  return search_next();
}

// The next file found goes to the DMA buffer as the first of its four
// directory entries (user 0, name, extent 0 with its record count); the
// other three are empty (E5h).
uint8_t HostFiles::search_next() {
  if (found_next_ >= found_.size()) return 0xFF;
  const Entry& e = found_[found_next_++];
  for (unsigned i = 0; i < kRecord; ++i) m_.write(static_cast<uint16_t>(dma_ + i), i < 32 ? 0 : 0xE5);
  for (size_t i = 0; i < 11; ++i) m_.write(static_cast<uint16_t>(dma_ + 1 + i), e.name[i]);
  std::error_code ec;
  auto size = fs::file_size(fs::path(*drives_[found_drive_]) / e.host, ec);
  uint64_t records = ec ? 0 : (size + kRecord - 1) / kRecord;
  m_.write(static_cast<uint16_t>(dma_ + kRecordCount), static_cast<uint8_t>(std::min<uint64_t>(records, 128)));
  return 0;
}

uint8_t HostFiles::erase(uint16_t fcb) {
  auto drive = drive_of(fcb);
  if (!drive) return 0xFF;
  auto found = matching(*drive, name_at(static_cast<uint16_t>(fcb + 1)));
  if (found.empty()) return 0xFF;
  for (const Entry& e : found) {
    // The descriptor must go too, or calls on this name would still reach the deleted file.
    forget({*drive, e.name});
    std::error_code ec;
    fs::remove(fs::path(*drives_[*drive]) / e.host, ec);
    if (ec)
      warnings_.push_back("cannot delete " + (fs::path(*drives_[*drive]) / e.host).string() + ": " + ec.message());
  }
  return 0;
}

uint8_t HostFiles::read_record(uint16_t fcb, uint32_t record) {
  OpenFile* f = file_for(fcb, false);
  if (!f) return 1;
  uint32_t records = records_of(*f);
  set_record_count(fcb, records);
  if (record >= records) return 1;
  uint8_t buf[kRecord];
  ssize_t n = pread(f->fd, buf, kRecord, static_cast<off_t>(record) * kRecord);
  if (n < 0) {
    fail("cannot read " + f->path + ": " + os_error());
    return 1;
  }
  if (n == 0) return 1;
  // A file of 200 bytes gives 72 bytes for record 1, and the other 56 become 1Ah.
  std::fill(buf + n, buf + kRecord, 0x1A);
  for (unsigned i = 0; i < kRecord; ++i) m_.write(static_cast<uint16_t>(dma_ + i), buf[i]);
  return 0;
}

uint8_t HostFiles::write_record(uint16_t fcb, uint32_t record) {
  if (record >= kMaxRecords) return 2;
  OpenFile* f = file_for(fcb, true);
  if (!f) return 2;
  uint8_t buf[kRecord];
  for (unsigned i = 0; i < kRecord; ++i) buf[i] = m_.read(static_cast<uint16_t>(dma_ + i));
  ssize_t n = pwrite(f->fd, buf, kRecord, static_cast<off_t>(record) * kRecord);
  if (n != static_cast<ssize_t>(kRecord)) {
    fail("cannot write " + f->path + ": " + (n < 0 ? os_error() : "the disk is full"));
    return 2;
  }
  set_record_count(fcb, records_of(*f));
  return 0;
}

uint8_t HostFiles::read_sequential(uint16_t fcb) {
  uint32_t record = sequential_record(m_, fcb);
  if (record >= kMaxRecords) return 1;
  uint8_t a = read_record(fcb, record);
  // Moves on only after a success, so a failed read can be repeated. After record 127 the extent
  // stays and the current record becomes 128; the next call reads record 128 and then sets extent
  // 1, current record 1.
  if (a == 0) place(m_, fcb, record, static_cast<uint8_t>((record & 0x7F) + 1));
  return a;
}

uint8_t HostFiles::write_sequential(uint16_t fcb) {
  uint32_t record = sequential_record(m_, fcb);
  uint8_t a = write_record(fcb, record);
  if (a == 0) place(m_, fcb, record, static_cast<uint8_t>((record & 0x7F) + 1));
  return a;
}

// A new, empty file; a file of that name is emptied. A name with '?' in it,
// or a host file that cannot be made, gives FFh (no directory space).
uint8_t HostFiles::make(uint16_t fcb) {
  auto drive = drive_of(fcb);
  if (!drive) return 0xFF;
  CpmName name = name_at(static_cast<uint16_t>(fcb + 1));
  // The round trip through host_name_of refuses names no host file could be listed under, such as
  // a blank name or one with a blank inside.
  if (has_wildcard(name) || !cpm_name_of(host_name_of(name))) return 0xFF;
  // Needed before the emplace below, which would keep an old entry and lose the new descriptor.
  forget({*drive, name});
  auto found = matching(*drive, name);
  // An existing "foo.txt" is emptied under its own spelling; on a host that tells case apart, a
  // "FOO.TXT" made beside it would hide it from list.
  std::string host = found.empty() ? host_name_of(name) : found.front().host;
  OpenFile f;
  f.path = (fs::path(*drives_[*drive]) / host).string();
  f.fd = ::open(f.path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (f.fd < 0) {
    warnings_.push_back("cannot make " + f.path + ": " + os_error());
    return 0xFF;
  }
  f.writable = true;
  open_.emplace(Key{*drive, name}, f);
  m_.write(static_cast<uint16_t>(fcb + kRecordCount), 0);
  return 0;
}

// The name at FCB+1 becomes the name at FCB+17. A new name that is taken
// already, or has '?' in it, gives FFh and changes nothing.
uint8_t HostFiles::rename(uint16_t fcb) {
  auto drive = drive_of(fcb);
  if (!drive) return 0xFF;
  CpmName from = name_at(static_cast<uint16_t>(fcb + 1)), to = name_at(static_cast<uint16_t>(fcb + 17));
  auto found = matching(*drive, from);
  if (found.empty() || has_wildcard(to) || !cpm_name_of(host_name_of(to))) return 0xFF;
  // The host's rename would replace an existing file, so a taken name is refused, even when it is
  // the file's own.
  if (!matching(*drive, to).empty()) return 0xFF;
  // An old name with '?' renames the first match alone, so the key is made from the match and not
  // from the FCB.
  forget({*drive, found.front().name});
  fs::path dir(*drives_[*drive]);
  std::error_code ec;
  fs::rename(dir / found.front().host, dir / host_name_of(to), ec);
  if (ec) {
    warnings_.push_back("cannot rename " + (dir / found.front().host).string() + ": " + ec.message());
    return 0xFF;
  }
  return 0;
}

uint8_t HostFiles::read_random(uint16_t fcb) {
  uint32_t record = random_record(m_, fcb);
  if (record >= kMaxRecords) return 6;
  // Record 200 becomes extent 1, current record 72. It does not move on, so a sequential read
  // after this reads the same record again.
  place(m_, fcb, record, static_cast<uint8_t>(record & 0x7F));
  return read_record(fcb, record);
}

uint8_t HostFiles::write_random(uint16_t fcb) {
  uint32_t record = random_record(m_, fcb);
  if (record >= kMaxRecords) return 6;
  place(m_, fcb, record, static_cast<uint8_t>(record & 0x7F));
  return write_record(fcb, record);
}

uint8_t HostFiles::file_size(uint16_t fcb) {
  OpenFile* f = file_for(fcb, false);
  if (!f) {
    set_random(m_, fcb, 0);
    return 0xFF;
  }
  // The count is also the number of the first record after the end: 300 bytes give 3, where a
  // random write would append.
  set_random(m_, fcb, records_of(*f));
  return 0;
}

// After a sequential read of record 127 this gives 128, the next record.
void HostFiles::set_random_record(uint16_t fcb) { set_random(m_, fcb, sequential_record(m_, fcb)); }

}  // namespace zlrun
