#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/formats/handler.h"
#include "core/platform/case_lookup.h"
#include "core/platform/flat_string_set.h"
#include "core/platform/reporter.h"

namespace eitool {

/// The outputs of one extraction run, in its two passes. The first pass
/// writes nothing: it compares every output with the file already there
/// and collects those that differ. The second writes. Both claim names the
/// same way, so they name the same files.
class RunOutputs : public ExtractOutputs {
 public:
  enum class Pass { kCompare, kWrite };

  /// `work_dir` shortens the paths the run names in messages.
  explicit RunOutputs(std::string work_dir) : work_dir_(std::move(work_dir)) {}

  /// A name no output of this run may take (the outputs of an earlier
  /// extraction whose sections result.log keeps).
  void Reserve(std::string_view path);
  /// Starts a pass: every name claimed so far is free again, reserved names
  /// aside. `report` takes the warnings of renamed outputs.
  void StartPass(Pass pass, Reporter& report);
  /// In the write pass, refuse to replace a file that the compare pass did
  /// not find identical to what is written (off when the user allowed it).
  void GuardReplacements(bool guard) { guard_replacements_ = guard; }

  std::string Claim(std::string_view folder, std::string_view stem, std::string_view rest,
                    int first = 1) override;
  std::unique_ptr<ExtractOutput> Create(const std::string& path) override;
  void MakeFolder(const std::string& folder) override;

  /// Writes a whole file of the run's own (result.log) through the run's
  /// hold of its folders: a single output would find the folder held by
  /// this very run and be refused.
  void WriteOwnFile(const std::string& path, std::string_view bytes);

  /// The existing files the compare pass found different from what the
  /// extraction would write, as the run names them (inside the working
  /// folder: relative to it).
  const std::vector<std::string>& Differing() const { return differing_; }
  /// True when the compare pass found the existing file `path` identical
  /// to what the extraction would write there.
  bool FoundIdentical(std::string_view path) const { return same_.contains(FoldedName(path)); }

  /// `path` as messages show it: relative to the working folder when inside it.
  std::string Shown(std::string_view path) const;

 private:
  friend class ComparedOutput;
  void NoteCompared(const std::string& existing, bool same);

  std::string work_dir_;
  Pass pass_ = Pass::kCompare;
  Reporter* report_ = nullptr;
  bool guard_replacements_ = true;
  std::unordered_set<std::string> reserved_;  // folded paths
  FlatStringSet claimed_;                     // folded paths, this pass
  std::unordered_set<std::string> same_;      // folded paths of existing files found identical
  std::vector<std::string> differing_;
  CaseLookup lookup_;
  std::string folded_;  // the path being claimed, folded
};

}  // namespace eitool
