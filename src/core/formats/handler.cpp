/*
 * Creates an extractor's outputs and logs them, and holds the checks that refuse an output path
 * before a rebuild writes to it. The checks return nothing and throw on refusal, so a caller that
 * gets past them may go on.
 */
#include "core/formats/handler.h"

#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/paths.h"

namespace eitool {

namespace {

Error OwnInputError(const InsertContext& context, const std::string& output,
                    const std::string& input, std::string_view what) {
  return Error(std::string(FileNamePart(context.SourceFile)) + ": the rebuilt file " + output +
               " would overwrite " + std::string(what) + " " + input +
               ", which this rebuild reads; choose another working folder or correct the log. "
               "Nothing was written");
}

}  // namespace

bool WriteOutput(ExtractContext& context, const std::string& path, const OutputWriter& write) {
  return WriteOutput(context, path, path, write);
}

bool WriteOutput(ExtractContext& context, const std::string& logged, const std::string& file,
                 const OutputWriter& write) {
  // The output itself decides whether bytes are needed, so it is created even when `write` is then
  // skipped.
  const std::unique_ptr<ExtractOutput> output = context.Outputs.Create(file);
  const bool wanted = output->WantsBytes();
  if (wanted) {
    write(*output);
    output->Commit();
  }
  // Reached only when `write` and Commit did not throw, so a failed output stays out of the log.
  context.Written.push_back(logged);
  return wanted;
}

void RefuseOwnInputs(const InsertContext& context, const std::string& output) {
  // The log is compared first because it is not among the section's lines, and the early return
  // below would skip it.
  if (!context.LogPath.empty() && NameTheSameFile(output, context.LogPath)) {
    throw OwnInputError(context, output, context.LogPath, "the project log");
  }
  CaseLookup lookup;  // one listing of each folder for all the section's files
  // An output that does not exist yet is none of them: asked once, not per file.
  if (!lookup.FindExisting(output)) return;
  for (const std::string_view line : context.Lines) {
    if (line.empty()) continue;
    // Listed paths may be relative to the working folder, so they are resolved before the
    // comparison.
    const std::string input = ResolveAgainst(context.WorkDir, line);
    if (NameTheSameFile(output, input, lookup)) {
      throw OwnInputError(context, output, input, "the listed file");
    }
  }
}

void RefuseDeviceName(const std::string& output) {
  // Only the last part of the path is tested, not its folders.
  if (IsDeviceName(FileNamePart(output))) {
    throw CannotCreateFile(output, "the system keeps that name for a device");
  }
}

void CheckOutputTarget(const std::string& output) { CheckOutputCanBeCreated(output); }

}  // namespace eitool
