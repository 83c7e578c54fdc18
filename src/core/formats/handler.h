#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/formats/po_language.h"
#include "core/platform/file_stream.h"
#include "core/platform/lines.h"
#include "core/platform/output_file.h"
#include "core/platform/reporter.h"

// What a format's extract and insert functions are given: a reporter, the
// working folder and, for insertion, the source and its lines. Nothing else
// of the run is within their reach.
namespace eitool {

struct InsertedData;
struct ExtractVariant;

/// Choices that change what an extraction writes.
struct ExtractOptions {
  /// The form the extraction takes: one of its format's variants (its row's
  /// Variants, told apart by address), or null for the format's plain form.
  const ExtractVariant* Variant = nullptr;
  /// The language a PO file's header names, for a variant that writes one.
  PoLanguage Language = {};
};

/// One file an extractor puts out. An extraction runs twice: first it only
/// compares what it would write with the file already there, then it writes.
class ExtractOutput {
 public:
  virtual ~ExtractOutput() = default;
  /// False when nobody needs the bytes (the first pass, with no file there
  /// yet): the extractor may then skip making them.
  virtual bool WantsBytes() const = 0;
  /// Appends bytes.
  virtual void Write(std::string_view bytes) = 0;
  /// Appends `count` bytes of `from` read from `offset` on, calling
  /// `between_chunks` between pieces of a long copy. Where `from` stands
  /// afterwards is not said: an output that wants no bytes leaves it alone.
  virtual void CopyFrom(FileStream& from, std::uint64_t offset, std::uint64_t count,
                        const std::function<void()>& between_chunks) = 0;
  /// The file is complete: it replaces any earlier file of its name.
  virtual void Commit() = 0;
};

/// Where an extractor's files go: the run's guard on their names and the
/// files themselves.
class ExtractOutputs {
 public:
  virtual ~ExtractOutputs() = default;
  /// The path of a new output in `folder`: `stem` + `rest` when no other
  /// output of the run has that name as the file system folds it, else the
  /// first free of `stem` + "~2" + `rest`, "~3" and so on (from "~`first`"
  /// when `first` is above 1). Every path an extractor writes is claimed.
  virtual std::string Claim(std::string_view folder, std::string_view stem, std::string_view rest,
                            int first = 1) = 0;
  /// Starts the output of a claimed path.
  virtual std::unique_ptr<ExtractOutput> Create(const std::string& path) = 0;
  /// Makes a folder for outputs when it is missing (in the write pass only).
  virtual void MakeFolder(const std::string& folder) = 0;
};

/// What an extractor is given for one listed file.
struct ExtractContext {
  Reporter& Report;
  const std::string& WorkDir;  ///< every output goes here
  ExtractOptions Options;
  Lines& Written;           ///< the extractor appends the path of every file it wrote
  ExtractOutputs& Outputs;  ///< through which every output is named and written
};

/// Fills one output with its bytes.
using OutputWriter = std::function<void(ExtractOutput& output)>;

/// One output of an extractor, in either pass of the run: creates the
/// output at `path` (a path the extractor claimed) and, when it wants bytes,
/// has `write` fill it and commits it. In both passes `path` goes into the
/// project log (context.Written): the first pass's log says what the second
/// would write. True when the bytes were made, which the second pass always
/// wants; an extractor reports what it wrote only then.
bool WriteOutput(ExtractContext& context, const std::string& path, const OutputWriter& write);

/// The same where the file on disk is spelt otherwise than the name the
/// project log keeps (`logged`): the output is created at `file`.
bool WriteOutput(ExtractContext& context, const std::string& logged, const std::string& file,
                 const OutputWriter& write);

/// What an inserter is given for one "#Source:" line of a project log.
struct InsertContext {
  Reporter& Report;
  const std::string& WorkDir;
  const std::string& SourceFile;  ///< the "#Source:" path, resolved against WorkDir
  FileStream& SourceStream;       ///< open on SourceFile when it exists; may be closed early
  /// The section's lines (one line for one-line inserters), views into the
  /// log's text, which outlives the call.
  std::span<const std::string_view> Lines;
  std::string OutputPath;  ///< WorkDir + the file name part of SourceFile
  /// False in a check: everything is read, converted and built in memory as
  /// for the rebuild, and nothing at all is written.
  bool Writes = true;
  /// The project log being replayed (resolved against WorkDir); empty when
  /// the inserter is called without one.
  std::string LogPath = {};
  /// In a check whose texts are measured afterwards: where the inserters
  /// hand over what they read and built (see inserted_data.h); else null.
  InsertedData* Inserted = nullptr;
};

/// Refuses, in a check as in a rebuild and before anything is written, an
/// output that is one of the rebuild's own inputs: the log being replayed
/// or a file its section lists (a hand-edited log can name anything).
void RefuseOwnInputs(const InsertContext& context, const std::string& output);

/// In a check, refuses what creating `output` would refuse without writing
/// it: a folder of that name, a folder that takes no new files, an earlier
/// file that is read-only or in use by another program.
void CheckOutputTarget(const std::string& output);

/// Refuses, in a check as in a rebuild, an output whose name the system
/// keeps for a device (a source named NUL.ofs, on Windows).
void RefuseDeviceName(const std::string& output);

/// Refuses, in a check as in a rebuild and before anything is written, the
/// outputs that writing would refuse or that must never be written: a device
/// name, one of the rebuild's own inputs, two of one name and, in a check,
/// what creating an output would refuse (see CheckOutputTarget).
inline void CheckOutputs(const InsertContext& context, std::initializer_list<WholeFile> files) {
  for (const WholeFile& file : files) {
    RefuseDeviceName(file.path);
    RefuseOwnInputs(context, file.path);
    if (!context.Writes) CheckOutputTarget(file.path);
  }
  CheckOutputNames(files);
}

/// Writes an inserter's whole files together after CheckOutputs; in a
/// check, writes nothing.
inline void WriteOutputs(const InsertContext& context, std::initializer_list<WholeFile> files) {
  CheckOutputs(context, files);
  if (context.Writes) WriteWholeFiles(files);
}

}  // namespace eitool
