// Keyed 80-column records of an experiment file ("ISAM style" access).
#pragma once
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "files/units.hpp"

namespace vesk {

// The store attaches up to two experiment files (the experiment and a working
// copy) and keeps, for each, an index of every key so that a lookup costs no
// file read. Records are 82 bytes on disk: 12 of key, 68 of data, CR, LF.
// Keys compare as 12-byte blank-padded strings in unsigned byte order.
class RecordStore {
 public:
  static constexpr int kCapacity = 30000;  // records one attached file may hold
  static constexpr int kRecordBytes = 82;

  RecordStore(UnitTable& units, std::ostream& console);
  ~RecordStore();
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // Opens an existing experiment file for direct access on unit (claimed in
  // the unit table); false when it cannot be opened. Not yet attached.
  bool open_file(int unit, const std::string& path, bool writable);
  bool file_open(int unit) const;

  // status 0 found, 1 not found. A 12-character blank key reads the next
  // record in key order and stores its key back; otherwise key (1 to 12
  // characters) is a prefix. data receives 68 characters from just after the
  // key length used, blank-padded or cut to data.size(). Data "DELETE" (size
  // exactly 6) deletes the record found instead.
  int READEXP(int unit, std::string& key, std::string& data);
  int READEXP(int unit, std::string_view key, std::string& data);

  // Replaces the record with this key or appends it. Data longer than 68
  // characters after trimming stops the run with the programmer-error report.
  void WRITEXP(int unit, std::string_view key, std::string_view data);

  void STARTISAM(int unit);
  // Detaches and closes the unit ("KEEP" or "DELETE"); nothing if not attached.
  void CLOSISAM(int unit, std::string_view status);
  bool ISAMOPEN(int unit) const;

  // Convenience: the 68 data characters of the record with this exact key.
  bool read_data(int unit, std::string_view key12, std::string& data68);

 private:
  struct File;
  struct Slot;
  Slot* slot_of(int unit);
  const Slot* slot_of(int unit) const;
  File* file_of(int unit);
  void find_for_read(Slot& s, std::string_view prefix, int& found_pos);

  UnitTable& units_;
  std::ostream& console_;
  std::map<int, std::unique_ptr<File>> files_;
  std::array<std::unique_ptr<Slot>, 2> slots_;
};

}  // namespace vesk
