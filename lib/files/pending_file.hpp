// A new file written beside its target under a name of its own and renamed onto the target only when complete.
#pragma once
#include <string>

namespace vesk {

// Readers of the target (a viewer, a model builder, another run) never see
// half a file, a failed write or a run stop leaves an older target as it was,
// and two runs writing the same target never share a temporary file.
//
// The temporary is created at once in the target's directory (so that the
// rename stays within one file system), with the permissions any new file of
// the run gets. Its name is hidden from listings and ends with the target's
// extension ("NEW.EPS" gives ".NEW_k3J9aQ.EPS"), for writers that choose
// their format by it.
class PendingFile {
 public:
  explicit PendingFile(std::string target);
  // A file never put in place is removed.
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // False when the temporary could not be created; errno tells why.
  bool created() const { return pending_; }
  // Where the content is written.
  const std::string& path() const { return temp_; }
  const std::string& target() const { return target_; }
  // Renames the written file onto the target. False, with the temporary
  // removed and errno set, when that fails.
  bool commit();
  // Removes the temporary: what was written is not wanted.
  void discard();

 private:
  std::string target_, temp_;
  bool pending_ = false;
};

}  // namespace vesk
