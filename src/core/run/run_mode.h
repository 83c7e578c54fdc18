#pragma once

#include <cstdint>

#include "core/formats/format_table.h"

namespace eitool {

/// What a run does, in the only shapes a request can have: an extraction of
/// one format's files, a replay of project logs listed one by one, or a
/// replay of the logs a list file names. An extraction always has its format.
class RunMode {
 public:
  static constexpr RunMode Extract(const FormatRow& format) {
    return RunMode(Shape::kExtract, &format);
  }
  static constexpr RunMode ReplayLogs() { return RunMode(Shape::kReplayLogs, nullptr); }
  static constexpr RunMode ReplayList() { return RunMode(Shape::kReplayList, nullptr); }

  constexpr bool IsReplay() const { return shape_ != Shape::kExtract; }
  constexpr bool IsListReplay() const { return shape_ == Shape::kReplayList; }
  /// The format extracted; null in the replays.
  constexpr const FormatRow* Format() const { return format_; }

  constexpr bool operator==(const RunMode&) const = default;

 private:
  enum class Shape : std::uint8_t { kExtract, kReplayLogs, kReplayList };
  constexpr RunMode(Shape shape, const FormatRow* format) : shape_(shape), format_(format) {}

  Shape shape_;
  const FormatRow* format_;
};

}  // namespace eitool
