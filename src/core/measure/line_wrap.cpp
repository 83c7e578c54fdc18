#include "core/measure/line_wrap.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "core/platform/codepage.h"
#include "core/platform/size_limits.h"
#include "core/platform/utf8.h"

namespace eitool {

namespace {

constexpr std::int64_t kUnreachable = std::numeric_limits<std::int64_t>::max();
// Sums of squared slack stop here, below kUnreachable: only a box of more
// than a billion pixels gets near it.
constexpr std::int64_t kLargestCost = kUnreachable - 1;
// A piece's width as the measure gives it is kept within 2^40, beyond any
// box, so that sums over the longest text stay far inside 64 bits; slack
// within 2^31, so that its square does.
constexpr std::int64_t kWidestPiece = std::int64_t{1} << 40;
constexpr std::int64_t kMostSlack = std::numeric_limits<std::int32_t>::max();

bool IsSpace(std::uint8_t b) { return b == ' '; }

bool BreaksAfter(std::uint8_t b) {
  return b == '-' || b == '/' || b == kEnDashByte || b == kEmDashByte;
}

bool NoBreakBefore(std::uint8_t b) {
  switch (b) {
    case ',':
    case '.':
    case '!':
    case '?':
    case ':':
    case ';':
    case ')':
    case kClosingGuillemetByte:
      return true;
    default:
      return false;
  }
}

std::int64_t SaturatingSum(std::int64_t a, std::int64_t b) {
  return a > kLargestCost - b ? kLargestCost : a + b;
}

std::int64_t SquaredSlack(std::int64_t box, std::int64_t width) {
  const std::int64_t slack = std::clamp<std::int64_t>(box - width, 0, kMostSlack);
  return slack * slack;
}

// A place where a line may end: it ends before LineEnd (with a '-' after it
// when Hyphen) and the next one begins at NextStart. The start of the text
// is place 0; the end of each written line is a place too.
struct BreakPlace {
  std::size_t LineEnd = 0;
  std::size_t NextStart = 0;
  bool Hyphen = false;
  bool WrittenEnd = false;
  std::size_t EndChunk = 0;    // chunks before LineEnd
  std::size_t StartChunk = 0;  // chunks before NextStart
};

// The best way to set the rest of the text from a place on.
struct Choice {
  std::int64_t Cost = kUnreachable;
  std::size_t Lines = 0;
  std::size_t Next = 0;  // the place its first line ends at
};

// Least cost, then fewest lines; on a tie the candidate seen later (the
// longer line) wins.
bool AtLeastAsGood(std::int64_t cost, std::size_t lines, const Choice& best) {
  return cost < best.Cost || (cost == best.Cost && lines <= best.Lines);
}

}  // namespace

// The search for one text at a time; its tables stay allocated from one
// text to the next.
class LineWrapper::Search {
 public:
  Search(WrapMetrics metrics, WrapSettings settings)
      : metrics_(std::move(metrics)),
        settings_(settings),
        spacing_(std::clamp(metrics_.Spacing, -kWidestPiece, kWidestPiece)) {}

  LineWrap Run(std::string_view text) {
    text_ = text;
    places_.clear();
    width_sums_.clear();
    drawn_sums_.clear();
    widths_grow_ = true;
    all_fit_ = true;
    steps_ = 0;
    if (text_.size() > kLargestWrappedText) return Failure(TooLong());
    const std::size_t written_lines = FindPlaces();
    if (all_fit_) return WithoutBreaks(written_lines);
    CutIntoChunks();
    if (auto word = FirstWordTooWide()) return Failure(*word);
    std::optional<LineWrap> wrap = BestBreaks();
    if (!wrap) return Failure(TooLong());
    if (!wrap->Error) wrap->AddedBreaks = wrap->Lines.size() - written_lines;
    return *wrap;
  }

 private:
  std::uint8_t At(std::size_t i) const { return static_cast<std::uint8_t>(text_[i]); }

  bool IsWrittenBreak(std::uint8_t b) const {
    return b == '\n' || (settings_.LineBreak && b == *settings_.LineBreak);
  }

  static LineWrap Failure(WrapError error) {
    LineWrap wrap;
    wrap.Error = std::move(error);
    return wrap;
  }

  WrapError TooLong() const {
    WrapError error;
    error.What = WrapError::Kind::kTooLong;
    return error;
  }

  // The width of the bytes [begin, end) as drawn, soft hyphens left out.
  std::int64_t DrawnWidth(std::size_t begin, std::size_t end, std::size_t& drawn) {
    std::string_view piece = text_.substr(begin, end - begin);
    if (piece.find(static_cast<char>(kSoftHyphenByte)) != std::string_view::npos) {
      without_.clear();
      std::copy_if(piece.begin(), piece.end(), std::back_inserter(without_),
                   [](char c) { return static_cast<std::uint8_t>(c) != kSoftHyphenByte; });
      piece = without_;
    }
    drawn = piece.size();
    return piece.empty() ? 0 : std::clamp(metrics_.Width(piece), -kWidestPiece, kWidestPiece);
  }

  // Every written line's end, and inside each written line too wide for
  // the box, every place a break may go. Returns the written lines.
  std::size_t FindPlaces() {
    places_.push_back(BreakPlace{});
    std::size_t written_lines = 0;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= text_.size(); ++i) {
      if (i < text_.size() && !IsWrittenBreak(At(i))) continue;
      std::size_t drawn = 0;
      if (DrawnWidth(begin, i, drawn) > settings_.Box) {
        all_fit_ = false;
        FindPlacesInside(begin, i);
      }
      places_.push_back(BreakPlace{i, std::min(i + 1, text_.size()), false, true});
      ++written_lines;
      begin = i + 1;
    }
    return written_lines;
  }

  void FindPlacesInside(std::size_t begin, std::size_t end) {
    // A break needs a character drawn on both sides within the written
    // line; a character that may not start a line forbids the break before
    // it, and a no-break space any break beside it.
    const auto may_end_line = [&](std::size_t k) {
      const std::uint8_t b = At(k);
      return !IsSpace(b) && b != kNoBreakSpaceByte && b != kSoftHyphenByte;
    };
    const auto may_start_line = [&](std::size_t k) {
      const std::uint8_t b = At(k);
      return !IsSpace(b) && b != kNoBreakSpaceByte && !NoBreakBefore(b);
    };
    for (std::size_t k = begin + 1; k + 1 < end; ++k) {
      const std::uint8_t b = At(k);
      if (IsSpace(b)) {
        std::size_t after = k;
        while (after < end && IsSpace(At(after))) ++after;
        if (may_end_line(k - 1) && after < end && may_start_line(after)) {
          places_.push_back(BreakPlace{k, after, false, false});
        }
        k = after - 1;
      } else if (BreaksAfter(b)) {
        if (may_end_line(k - 1) && may_start_line(k + 1) && !BreaksAfter(At(k + 1)) &&
            At(k + 1) != kSoftHyphenByte) {
          places_.push_back(BreakPlace{k + 1, k + 1, false, false});
        }
      } else if (b == kSoftHyphenByte) {
        if (may_end_line(k - 1) && may_start_line(k + 1) && At(k + 1) != kSoftHyphenByte) {
          places_.push_back(BreakPlace{k, k + 1, true, false});
        }
      }
    }
  }

  // All fits as the translator wrote it.
  LineWrap WithoutBreaks(std::size_t written_lines) const {
    if (settings_.MaxLines > 0 && written_lines > static_cast<std::size_t>(settings_.MaxLines)) {
      return Failure(TooManyLines(written_lines));
    }
    LineWrap wrap;
    for (std::size_t p = 1; p < places_.size(); ++p) {
      wrap.Lines.push_back(WrappedLine{places_[p - 1].NextStart, places_[p].LineEnd, false});
    }
    return wrap;
  }

  WrapError TooManyLines(std::size_t needed) const {
    WrapError error;
    error.What = WrapError::Kind::kTooManyLines;
    error.LinesNeeded = needed;
    return error;
  }

  // The text between places, as pieces whose widths are summed: a line's
  // width is then two look-ups, whatever its length.
  void CutIntoChunks() {
    hyphen_width_ = std::clamp(metrics_.Width("-"), -kWidestPiece, kWidestPiece);
    width_sums_.push_back(0);
    drawn_sums_.push_back(0);
    std::size_t cursor = 0;
    for (std::size_t p = 1; p < places_.size(); ++p) {
      BreakPlace& place = places_[p];
      if (place.LineEnd > cursor) AddChunk(cursor, place.LineEnd, true);
      place.EndChunk = width_sums_.size() - 1;
      // Between LineEnd and NextStart: spaces, drawn unless the line breaks
      // there; a soft hyphen or a written break, never drawn.
      if (place.NextStart > place.LineEnd) {
        AddChunk(place.LineEnd, place.NextStart, !place.WrittenEnd && IsSpace(At(place.LineEnd)));
      }
      place.StartChunk = width_sums_.size() - 1;
      cursor = place.NextStart;
    }
    paragraph_end_.assign(places_.size(), places_.size() - 1);
    for (std::size_t p = places_.size() - 1; p-- > 0;) {
      paragraph_end_[p] = places_[p + 1].WrittenEnd ? p + 1 : paragraph_end_[p + 1];
    }
  }

  void AddChunk(std::size_t begin, std::size_t end, bool drawn) {
    std::size_t characters = 0;
    const std::int64_t width = drawn ? DrawnWidth(begin, end, characters) : 0;
    const bool counts = characters > 0;
    // Each drawn chunk adds its width and the spacing before the next one.
    if (counts && width + spacing_ < 0) widths_grow_ = false;
    width_sums_.push_back(width_sums_.back() + (counts ? width + spacing_ : 0));
    drawn_sums_.push_back(drawn_sums_.back() + (counts ? 1 : 0));
  }

  // The width of the line from place `from` to place `to`, without the '-'
  // of a soft hyphen it may end at.
  std::int64_t BareWidth(std::size_t from, std::size_t to) const {
    const std::size_t a = places_[from].StartChunk;
    const std::size_t b = places_[to].EndChunk;
    if (drawn_sums_[b] == drawn_sums_[a]) return 0;
    return width_sums_[b] - width_sums_[a] - spacing_;
  }

  std::int64_t WidthBetween(std::size_t from, std::size_t to) const {
    const std::int64_t bare = BareWidth(from, to);
    return places_[to].Hyphen ? bare + spacing_ + hyphen_width_ : bare;
  }

  // Breaking at every place gives the narrowest lines: when one of them is
  // too wide, no choice of breaks helps.
  std::optional<WrapError> FirstWordTooWide() const {
    for (std::size_t p = 0; p + 1 < places_.size(); ++p) {
      const std::int64_t width = WidthBetween(p, p + 1);
      if (width <= settings_.Box) continue;
      WrapError error;
      error.What = WrapError::Kind::kWordTooWide;
      error.Offset = places_[p].NextStart;
      error.Word = std::string(text_.substr(error.Offset, places_[p + 1].LineEnd - error.Offset));
      if (places_[p + 1].Hyphen) error.Word += '-';
      error.Width = width;
      return error;
    }
    return std::nullopt;
  }

  // Calls `line(to, width)` for each place a line from `from` may end at,
  // nearest first; stops early once lines only grow wider than the box.
  // False when the search has taken all the steps it may.
  template <typename Line>
  bool ForEachLine(std::size_t from, Line line) {
    // A drawn hyphen adds the spacing before it, which may be negative: a
    // line ending at a soft hyphen can be narrower than its bare width.
    const std::int64_t hyphen_gain = std::min<std::int64_t>(0, spacing_ + hyphen_width_);
    for (std::size_t to = from + 1; to <= paragraph_end_[from]; ++to) {
      if (++steps_ > kMostWrapSteps) return false;
      const std::int64_t bare = BareWidth(from, to);
      if (bare + hyphen_gain > settings_.Box && widths_grow_) break;
      const std::int64_t width = WidthBetween(from, to);
      if (width <= settings_.Box) line(to, width);
    }
    return true;
  }

  std::int64_t CostOf(std::size_t to, std::int64_t width) const {
    return places_[to].WrittenEnd ? 0 : SquaredSlack(settings_.Box, width);
  }

  std::optional<LineWrap> BestBreaks() {
    const std::size_t last = places_.size() - 1;
    std::vector<Choice>& best = best_;
    std::vector<std::size_t>& fewest = fewest_;
    best.assign(places_.size(), Choice{});
    fewest.assign(places_.size(), std::numeric_limits<std::size_t>::max());
    best[last] = Choice{0, 0, last};
    fewest[last] = 0;
    for (std::size_t from = last; from-- > 0;) {
      const bool searched = ForEachLine(from, [&](std::size_t to, std::int64_t width) {
        if (best[to].Cost == kUnreachable) return;
        fewest[from] = std::min(fewest[from], fewest[to] + 1);
        const std::int64_t cost = SaturatingSum(CostOf(to, width), best[to].Cost);
        if (AtLeastAsGood(cost, best[to].Lines + 1, best[from]))
          best[from] = Choice{cost, best[to].Lines + 1, to};
      });
      if (!searched) return std::nullopt;
    }
    const auto most = static_cast<std::size_t>(settings_.MaxLines);
    if (settings_.MaxLines > 0 && fewest[0] > most) return Failure(TooManyLines(fewest[0]));
    if (settings_.MaxLines <= 0 || best[0].Lines <= most) return LinesOf(best, 0);
    return BestBreaksWithin(most);
  }

  // The same search when the best breaks take more lines than the box
  // holds: one table of choices per number of lines left.
  std::optional<LineWrap> BestBreaksWithin(std::size_t most) {
    const std::size_t count = places_.size();
    if (static_cast<std::uint64_t>(most + 1) * count > kMostWrapCells) return std::nullopt;
    const std::size_t last = count - 1;
    std::vector<Choice>& table = table_;
    table.assign((most + 1) * count, Choice{});
    const auto cell = [&](std::size_t lines_left, std::size_t place) -> Choice& {
      return table[lines_left * count + place];
    };
    for (std::size_t k = 0; k <= most; ++k) cell(k, last) = Choice{0, 0, last};
    for (std::size_t k = 1; k <= most; ++k) {
      for (std::size_t from = last; from-- > 0;) {
        const bool searched = ForEachLine(from, [&](std::size_t to, std::int64_t width) {
          const Choice& rest = cell(k - 1, to);
          if (rest.Cost == kUnreachable) return;
          const std::int64_t cost = SaturatingSum(CostOf(to, width), rest.Cost);
          if (AtLeastAsGood(cost, rest.Lines + 1, cell(k, from)))
            cell(k, from) = Choice{cost, rest.Lines + 1, to};
        });
        if (!searched) return std::nullopt;
      }
    }
    std::vector<Choice>& chosen = best_;
    std::size_t place = 0;
    for (std::size_t k = most; place != last; --k) {
      chosen[place] = cell(k, place);
      place = chosen[place].Next;
    }
    return LinesOf(chosen, 0);
  }

  LineWrap LinesOf(const std::vector<Choice>& choices, std::size_t place) const {
    LineWrap wrap;
    const std::size_t last = places_.size() - 1;
    while (place != last) {
      const std::size_t next = choices[place].Next;
      wrap.Lines.push_back(
          WrappedLine{places_[place].NextStart, places_[next].LineEnd, places_[next].Hyphen});
      place = next;
    }
    return wrap;
  }

  const WrapMetrics metrics_;
  const WrapSettings settings_;
  std::string_view text_;
  std::int64_t spacing_ = 0;
  std::vector<BreakPlace> places_;
  std::vector<std::int64_t> width_sums_;
  std::vector<std::size_t> drawn_sums_;
  std::vector<std::size_t> paragraph_end_;  // per place: the written end a line from it may reach
  std::int64_t hyphen_width_ = 0;
  bool widths_grow_ = true;
  bool all_fit_ = true;
  std::uint64_t steps_ = 0;
  std::string without_;  // a piece without its soft hyphens
  std::vector<Choice> best_;
  std::vector<std::size_t> fewest_;
  std::vector<Choice> table_;
};

LineWrapper::LineWrapper(WrapMetrics metrics, WrapSettings settings)
    : search_(std::make_unique<Search>(std::move(metrics), settings)) {}

LineWrapper::~LineWrapper() = default;
LineWrapper::LineWrapper(LineWrapper&&) noexcept = default;
LineWrapper& LineWrapper::operator=(LineWrapper&&) noexcept = default;

LineWrap LineWrapper::Wrap(std::string_view text) { return search_->Run(text); }

LineWrap WrapLines(std::string_view text, const WrapMetrics& metrics,
                   const WrapSettings& settings) {
  return LineWrapper(metrics, settings).Wrap(text);
}

std::string WrappedText(std::string_view text, const std::vector<WrappedLine>& lines,
                        std::uint8_t line_break) {
  std::string out;
  out.reserve(text.size() + lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += static_cast<char>(line_break);
    const WrappedLine& line = lines[i];
    for (const char c : text.substr(line.Begin, line.End - line.Begin)) {
      if (static_cast<std::uint8_t>(c) != kSoftHyphenByte) out += c;
    }
    if (line.Hyphen) out += '-';
  }
  return out;
}

std::string WrapErrorMessage(const WrapError& error, const WrapSettings& settings) {
  switch (error.What) {
    case WrapError::Kind::kWordTooWide:
      return "\"" + QuotedForMessage(Cp1251ToUtf8(error.Word)) + "\" is " +
             std::to_string(error.Width) + " pixels wide, wider than the box (" +
             std::to_string(settings.Box) + ")";
    case WrapError::Kind::kTooManyLines:
      return "it takes at least " + std::to_string(error.LinesNeeded) +
             " lines, more than the box holds (" + std::to_string(settings.MaxLines) + ")";
    case WrapError::Kind::kTooLong:
      break;
  }
  return "it is too long to wrap (at most " + std::to_string(kLargestWrappedText) + " bytes)";
}

}  // namespace eitool
