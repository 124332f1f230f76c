/*
 * Keeps each indexed file of 82-byte records whole in memory beside a sorted key index, and writes
 * changes through to disk at once. open_file opens the stream and claims the unit; the first
 * READEXP or WRITEXP then calls STARTISAM, which checks the file and builds the index. A keyed
 * read finds the first record whose key begins with the given text and leaves a cursor there, from
 * which a 12-blank key steps on in key order. Deleting overwrites a record in place and a new key
 * is appended, so an entry number times 82 stays its file offset.
 */
#include "experiment/record_store.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "console/ioerr.hpp"
#include "console/layout.hpp"
#include "base/run_stop.hpp"

namespace vesk {

namespace {

using Key = std::array<char, 12>;

// Marks a deleted record. A tilde sorts above letters, digits and blanks, so marked records gather
// at the end of a fresh sort, where STARTISAM cuts them off.
constexpr Key kDeletedKey = {'~', '~', '~', '~', '~', '~', '~', '~', '~', '~', '~', '~'};
constexpr Key kBlankKey = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// Pads a short key with blanks and cuts a long one at 12, so "HST" and "HST" followed by nine
// blanks give the same key.
Key make_key(std::string_view text) {
  Key k = kBlankKey;
  std::copy_n(text.begin(), std::min<std::size_t>(12, text.size()), k.begin());
  return k;
}

// Keys compare as unsigned bytes.
int compare(const Key& a, const Key& b) { return std::memcmp(a.data(), b.data(), 12); }
// A live key and its entry, kept sorted by key for searching.
using LiveEntry = std::pair<Key, int>;
bool live_less(const LiveEntry& e, const Key& k) { return compare(e.first, k) < 0; }

bool all_tildes(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c == '~'; });
}

}  // namespace

struct RecordStore::File {
  int unit = 0;
  std::string path;
  std::fstream stream;
  bool writable = false;
};

// The key index of one attached file. Live keys stay in ascending order in
// `order` (deleted entries keep their place there); `live` finds them without
// a scan, and `pos_of` gives an entry's place in the order.
struct RecordStore::Slot {
  int unit = 0;
  int R = 0;  // records in the file, live and deleted
  int N = 0;  // entries of the key order that are searched
  std::vector<Key> keys;     // entry r holds the key of record r+1
  std::vector<int> order;    // entries in ascending key order, N of them
  std::vector<int> pos_of;   // place of an entry in order, -1 when not searched
  std::vector<LiveEntry> live;  // sorted; the first in order of equal keys
  int cursor = 0;            // 1-based place of the last record found; 0 before the first
  std::string image;         // the records as on disk, R * 82 bytes

  bool deleted(int entry) const { return keys[entry] == kDeletedKey; }
  std::string_view record(int entry) const {
    return std::string_view(image).substr(static_cast<std::size_t>(entry) * kRecordBytes, 80);
  }
  // The live entry with exactly this key, or live.end().
  std::vector<LiveEntry>::iterator find_live(const Key& k) {
    auto it = std::lower_bound(live.begin(), live.end(), k, live_less);
    return (it != live.end() && it->first == k) ? it : live.end();
  }
  void add_live(const Key& k, int entry) {
    auto it = std::lower_bound(live.begin(), live.end(), k, live_less);
    if (it == live.end() || it->first != k) live.insert(it, {k, entry});
  }
};

RecordStore::RecordStore(UnitTable& units, std::ostream& console) : units_(units), console_(console) {}

// The unit table is still used here, so it must outlive the store.
RecordStore::~RecordStore() {
  for (auto& [unit, file] : files_) units_.release(unit);
}

// The unit is claimed only once the stream is open, so a failed call leaves the table unchanged.
// The file must already exist, since it is not created here.
bool RecordStore::open_file(int unit, const std::string& path, bool writable) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  auto f = std::make_unique<File>();
  f->unit = unit;
  f->path = path;
  f->writable = writable;
  auto mode = std::ios::binary | std::ios::in;
  if (writable) mode |= std::ios::out;
  f->stream.open(path, mode);
  if (!f->stream) return false;
  units_.claim(unit, path);
  files_[unit] = std::move(f);
  return true;
}

bool RecordStore::file_open(int unit) const { return files_.count(unit) != 0; }

RecordStore::File* RecordStore::file_of(int unit) {
  auto it = files_.find(unit);
  return it == files_.end() ? nullptr : it->second.get();
}

RecordStore::Slot* RecordStore::slot_of(int unit) {
  for (auto& s : slots_)
    if (s && s->unit == unit) return s.get();
  return nullptr;
}

const RecordStore::Slot* RecordStore::slot_of(int unit) const {
  for (auto& s : slots_)
    if (s && s->unit == unit) return s.get();
  return nullptr;
}

bool RecordStore::ISAMOPEN(int unit) const { return slot_of(unit) != nullptr; }

void RecordStore::STARTISAM(int unit) {
  auto free_slot = std::find_if(slots_.begin(), slots_.end(), [](auto& s) { return !s; });
  if (free_slot == slots_.end()) {
    console_ << " *** ERROR *** No more ISAM style files can be opened\n";
    run_stop("Halt in STARTISAM");
  }
  File* file = file_of(unit);
  if (!file) {
    console_ << " *** ERROR *** No experiment file is open on unit " << unit << '\n';
    run_stop("Halt in STARTISAM");
  }
  // An earlier failed read leaves state bits set that would make these seeks fail.
  file->stream.clear();
  file->stream.seekg(0, std::ios::end);
  const std::streamoff size = file->stream.tellg();
  file->stream.seekg(0);
  std::string image(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (!image.empty() && !file->stream.read(image.data(), size)) image.resize(file->stream.gcount());
  // The file is checked whole before it is trusted: a damaged experiment file
  // stops the run before anything can be written into it.
  const std::string name = std::filesystem::path(file->path).filename().string();
  if (image.size() % kRecordBytes != 0) {
    console_ << " *** ERROR - Experiment file " << name << " is damaged: its size (" << image.size()
             << " bytes) is not a whole number of 82-byte records ***\n";
    run_stop("Halt in STARTISAM");
  }
  const std::size_t count = image.size() / kRecordBytes;
  if (count > static_cast<std::size_t>(kCapacity)) {
    console_ << " *** ERROR - Experiment file " << name << " holds " << count
             << " records; at most 30000 can be handled ***\n";
    run_stop("Halt in STARTISAM");
  }
  for (std::size_t r = 0; r < count; ++r) {
    if (image[r * kRecordBytes + 80] != '\r' || image[r * kRecordBytes + 81] != '\n') {
      console_ << " *** ERROR - Experiment file " << name << " is damaged: record " << r + 1
               << " does not end with CR LF ***\n";
      run_stop("Halt in STARTISAM");
    }
  }
  auto slot = std::make_unique<Slot>();
  Slot& s = *slot;
  s.unit = unit;
  s.image = std::move(image);
  s.R = s.N = static_cast<int>(count);
  s.keys.resize(count);
  for (std::size_t r = 0; r < count; ++r) {
    Key k = make_key(std::string_view(s.image).substr(r * kRecordBytes, 12));
    // A blank key means "next record" in READEXP, so a record that carries one is treated as
    // deleted in the index, while its bytes stay as they are.
    s.keys[r] = (k == kBlankKey) ? kDeletedKey : k;
  }
  // KEYSORT: a Shell sort of the key order with the gap sequence of the
  // record store, so that records with equal keys come out as they always have.
  s.order.resize(count);
  for (int i = 0; i < s.N; ++i) s.order[i] = i;
  if (s.N > 0) {
    // Each gap is the last one divided by the divisor, times 2, plus 1, and the divisor drops to 4
    // at a gap of 15: 100 records use gaps 25, 7, 1 and 60 records use 15, 7, 3, 1. A Shell sort
    // is not stable, so other gaps could put a different one of two equal keys first and change
    // which record a search finds.
    int gap = s.N, divisor = 8;
    while (true) {
      if (gap == 15) divisor = 4;
      if (gap == 1) break;
      gap = (gap / divisor) * 2 + 1;
      for (int j = 1; j <= s.N - gap; ++j) {
        int i = j;
        while (i > 0) {
          if (compare(s.keys[s.order[i - 1]], s.keys[s.order[i + gap - 1]]) <= 0) break;
          std::swap(s.order[i - 1], s.order[i + gap - 1]);
          i -= gap;
        }
      }
    }
  }
  while (s.N > 0 && s.deleted(s.order[s.N - 1])) --s.N;
  // Entries cut off here still count in R, so their bytes keep their place in the file.
  s.order.resize(s.N);
  s.pos_of.assign(count, -1);
  s.live.reserve(s.N);
  for (int p = 0; p < s.N; ++p) {
    const int e = s.order[p];
    s.pos_of[e] = p;
    // Equal keys are neighbours in the order, so comparing with the last live key is enough to
    // keep just the first.
    if (!s.deleted(e) && (s.live.empty() || s.live.back().first != s.keys[e])) s.live.emplace_back(s.keys[e], e);
  }
  *free_slot = std::move(slot);
}

// Acts only on a unit that has an index. The path is copied because erasing the file entry frees
// it, and the stream is closed before the file is removed.
void RecordStore::CLOSISAM(int unit, std::string_view status) {
  for (auto& s : slots_) {
    if (s && s->unit == unit) {
      s.reset();
      auto it = files_.find(unit);
      if (it != files_.end()) {
        std::string path = it->second->path;
        it->second->stream.close();
        files_.erase(it);
        units_.release(unit);
        if (status == "DELETE") {
          std::error_code ec;
          std::filesystem::remove(path, ec);
        }
      }
      return;
    }
  }
}

// The keyed search: the first entry in key order whose key begins with the
// prefix. found_pos is its 1-based place, or 0.
void RecordStore::find_for_read(Slot& s, std::string_view prefix, int& found_pos) {
  found_pos = 0;
  if (all_tildes(prefix)) {
    for (int p = 0; p < s.N; ++p)
      if (std::memcmp(s.keys[s.order[p]].data(), prefix.data(), prefix.size()) == 0) {
        found_pos = p + 1;
        break;
      }
  } else {
    // Zero bytes pad the prefix to the lowest key that can begin with it, so the lower bound is
    // the first match if there is one.
    Key lo{};
    std::copy(prefix.begin(), prefix.end(), lo.begin());
    auto it = std::lower_bound(s.live.begin(), s.live.end(), lo, live_less);
    if (it != s.live.end() && std::memcmp(it->first.data(), prefix.data(), prefix.size()) == 0)
      found_pos = s.pos_of[it->second] + 1;
  }
  // After a failed search the cursor stands at the end: the next blank-key read returns 1 and
  // resets it to 0, and the one after that starts at the first record.
  s.cursor = found_pos ? found_pos : s.N;
}

int RecordStore::READEXP(int unit, std::string_view key, std::string& data) {
  std::string k(key);
  return READEXP(unit, k, data);
}

// The size of data on entry is the width to fill, and the text is cut or blank-padded to it.
// Returns 0 when a record is found and 1 otherwise; a 12-blank key asks for the next live record
// and receives its key.
int RecordStore::READEXP(int unit, std::string& key, std::string& data) {
  if (!slot_of(unit)) STARTISAM(unit);
  Slot& s = *slot_of(unit);
  // Only a text of exactly six characters asks for deletion; a 68-character buffer that begins
  // with DELETE is filled as usual.
  const bool remove = data.size() == 6 && data == "DELETE";
  auto give = [&data](std::string_view text) {
    std::size_t len = data.size();
    data.assign(text.substr(0, std::min(len, text.size())));
    data.resize(len, ' ');
  };
  if (key.size() == 12 && key == std::string(12, ' ')) {
    int c = s.cursor;
    if (c < s.N) {
      ++c;
      while (c <= s.N && s.deleted(s.order[c - 1])) ++c;
      if (c > s.N) {
        s.cursor = 0;
        if (!remove) give("");
        return 1;
      }
      s.cursor = c;
      int entry = s.order[c - 1];
      std::string_view rec = s.record(entry);
      key.assign(rec.substr(0, 12));
      if (!remove) give(rec.substr(12, 68));
      return 0;
    }
    s.cursor = 0;
    if (!remove) give("");
    return 1;
  }
  std::string_view prefix = std::string_view(key).substr(0, std::min<std::size_t>(12, key.size()));
  int found = 0;
  find_for_read(s, prefix, found);
  if (!found) {
    if (!remove) give("");
    return 1;
  }
  int entry = s.order[found - 1];
  std::string_view rec = s.record(entry);
  if (!remove) {
    // The data start right after the prefix, so a shorter key also returns the rest of the
    // record's key: "CRS1" gives the 68 characters from offset 4.
    give(rec.substr(prefix.size(), 68));
    return 0;
  }
  // Delete: the entry keeps its place; the record on disk becomes the deleted key.
  Key full = s.keys[entry];
  auto it = s.find_live(full);
  s.keys[entry] = kDeletedKey;
  if (it != s.live.end() && it->second == entry) {
    s.live.erase(it);
    for (int p = 0; p < s.N; ++p)  // another record of the same key takes its place
      if (s.keys[s.order[p]] == full) {
        s.add_live(full, s.order[p]);
        break;
      }
  }
  std::string rec_text(kDeletedKey.begin(), kDeletedKey.end());
  rec_text.resize(80, ' ');
  File* f = file_of(unit);
  // Only the first 80 bytes change, so the CR LF stays, and the whole record then goes back to its
  // own place: entry 3 starts at byte 246.
  s.image.replace(static_cast<std::size_t>(entry) * kRecordBytes, 80, rec_text);
  f->stream.clear();
  f->stream.seekp(static_cast<std::streamoff>(entry) * kRecordBytes);
  f->stream.write(s.image.data() + static_cast<std::size_t>(entry) * kRecordBytes, kRecordBytes);
  f->stream.flush();
  if (!f->stream) IOERR(console_, errno ? errno : kIoReadError, unit);
  return 0;
}

void RecordStore::WRITEXP(int unit, std::string_view key, std::string_view data) {
  // Trailing blanks and zero bytes do not count towards the limit, as the record is blank-padded
  // again below. The limit is 68 because the key takes 12 of the 80 characters.
  std::size_t len = data.size();
  while (len > 1 && (data[len - 1] == ' ' || data[len - 1] == '\0')) --len;
  if (len > 68) {
    std::string k12(key.substr(0, std::min<std::size_t>(12, key.size())));
    k12.resize(12, ' ');
    console_ << " *****  PROGRAMMER ERROR ****  String length greater than 68 characters\n";
    write_line(console_, "(/A,I3)", " The string length is ", static_cast<int>(len));
    console_ << " KEYVAL : " << k12 << '\n';
    write_line(console_, "(2A,/)", " String : ", std::string(data.substr(0, len)));
    run_stop(" ***** PROGRAMMER error detected in WRITEXP *****");
  }
  if (!slot_of(unit)) STARTISAM(unit);
  Slot& s = *slot_of(unit);
  File* f = file_of(unit);
  const Key k = make_key(key);
  std::string_view kview(k.data(), 12);

  int entry = -1;
  if (all_tildes(kview)) {
    for (int p = 0; p < s.N; ++p)
      if (s.keys[s.order[p]] == k) {
        entry = s.order[p];
        break;
      }
  } else if (auto it = s.find_live(k); it != s.live.end()) {
    entry = it->second;
  }
  // A new key takes a record at the end of the file and not the place of a deleted one, so deleted
  // records count towards the capacity too.
  if (entry < 0) {
    if (s.R >= kCapacity) {
      console_ << " *** ERROR - The experiment file is full: it cannot hold more than 30000 records ***\n";
      run_stop("Halt in WRITEXP");
    }
    entry = s.R;
    ++s.R;
    s.keys.push_back(k);
    s.pos_of.push_back(-1);
    s.image.resize(static_cast<std::size_t>(s.R) * kRecordBytes, ' ');
    // New entries go after the last entry whose key is not above theirs.
    int ins = 0;
    // The live index gives the last lower key, since tildes left in the middle of the order by
    // deletions would mislead a binary search there. With A, deleted, D in the order, a new B
    // finds A at place 0 and goes in at place 1, giving A, B, deleted, D.
    if (compare(k, kDeletedKey) < 0) {
      auto it = std::upper_bound(s.live.begin(), s.live.end(), k,
                                 [](const Key& a, const LiveEntry& e) { return compare(a, e.first) < 0; });
      if (it != s.live.begin()) {
        ins = s.pos_of[std::prev(it)->second] + 1;
        while (ins < s.N && compare(s.keys[s.order[ins]], k) <= 0) ++ins;
      }
    } else {
      int j = s.N;
      while (j > 0 && compare(k, s.keys[s.order[j - 1]]) < 0) --j;
      ins = j;
    }
    s.order.insert(s.order.begin() + ins, entry);
    ++s.N;
    // The insertion moved the later entries up by one, so their places are renumbered.
    for (int p = ins; p < s.N; ++p) s.pos_of[s.order[p]] = p;
    s.add_live(k, entry);
  }
  std::string rec(kview);
  rec.append(data.substr(0, len));
  rec.resize(80, ' ');
  rec += "\r\n";
  s.image.replace(static_cast<std::size_t>(entry) * kRecordBytes, kRecordBytes, rec);
  f->stream.clear();
  f->stream.seekp(static_cast<std::streamoff>(entry) * kRecordBytes);
  f->stream.write(rec.data(), kRecordBytes);
  f->stream.flush();
  if (!f->stream) IOERR(console_, errno ? errno : kIoReadError, unit);
}

bool RecordStore::read_data(int unit, std::string_view key12, std::string& data68) {
  // A text of another size is first replaced by 68 blanks, so "DELETE" passed in here is not taken
  // as a request to delete.
  if (data68.size() != 68) data68.assign(68, ' ');
  return READEXP(unit, key12, data68) == 0;
}

}  // namespace vesk
