#pragma once

#include <span>
#include <string>

#include "core/platform/file_stream.h"
#include "core/platform/lines.h"
#include "core/platform/output_file.h"
#include "core/platform/reporter.h"

// What a format's extract and insert functions are given: a reporter, the
// working folder and, for insertion, the source and its lines. Nothing else
// of the run is within their reach.
namespace eitool {

/// Choices that change what an extraction writes.
struct ExtractOptions {
  /// Write image entries that are well-formed TIM images as editable BMPs.
  bool TimAsBmp = false;
};

/// What an extractor is given for one listed file.
struct ExtractContext {
  Reporter& Report;
  const std::string& WorkDir;  ///< every output goes here
  ExtractOptions Options;
  Lines& Written;              ///< the extractor appends the path of every file it wrote
};

/// What an inserter is given for one "#Source:" line of a project log.
struct InsertContext {
  Reporter& Report;
  const std::string& WorkDir;
  const std::string& SourceFile;      ///< the "#Source:" path, resolved against WorkDir
  FileStream& SourceStream;           ///< open on SourceFile when it exists; may be closed early
  std::span<const std::string> Lines; ///< the section's lines (one line for one-line inserters)
  std::string OutputPath;             ///< WorkDir + the file name part of SourceFile
  /// False in a check: everything is read, converted and built in memory as
  /// for the rebuild, and nothing at all is written.
  bool Writes = true;
};

/// Writes an inserter's whole files together; in a check, writes nothing
/// and refuses only what writing them would refuse first (two of one name).
inline void WriteOutputs(const InsertContext& context, std::initializer_list<WholeFile> files) {
  if (context.Writes) {
    WriteWholeFiles(files);
  } else {
    CheckOutputNames(files);
  }
}

}  // namespace eitool
