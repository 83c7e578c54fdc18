#pragma once

#include <string>
#include <vector>

#include "core/measure/project_measure.h"
#include "core/run/run_reporter.h"

// What a run says of the measuring of a project's texts: a check reports
// each problem at its line of the edited text, an insertion warns before it
// writes anything.
namespace eitool {

/// The check's report of the measuring: a warning (or, where the settings
/// say so, an error) per problem entry at its line of the edited text, and
/// a line per table.
void ReportMeasurements(RunReporter& reporter, const MeasuredProject& project);

/// An insertion's measuring before it writes anything: the same warnings
/// as the check's, as journal warnings; fails, and nothing is written,
/// when the settings make an entry's overflow an error.
void MeasureBeforeInsertion(RunReporter& reporter, const std::string& work_dir,
                            const std::vector<std::string>& logs);

}  // namespace eitool
