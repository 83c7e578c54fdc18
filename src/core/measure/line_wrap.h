#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where to break a translated entry so that every line fits its box, in the
// game's own pixels. The text is the entry's text bytes (Windows-1251, one
// byte a character), the bytes the measuring takes: a break opportunity, a
// width and a line are all found in them without decoding.
//
// Breaks are allowed at a run of spaces (dropped at the break), after a
// hyphen, an en or em dash or a slash inside a word (kept at the line's end),
// and at a soft hyphen inside a word (drawn as '-' where the line breaks,
// left out everywhere else). None is taken before , . ! ? : ; » ) nor beside
// a no-break space. A line break the translator wrote ('\n' or the table's
// break byte) is kept; a written line that fits is left as it is, and only
// those too wide get breaks.
//
// Among the ways to break, the one chosen has the least sum of squared slack
// (box width less line width) over the lines; the last line of each written
// line is free, as in typesetting, so the text is not spread out to fill
// it. Equal sums: fewer lines, then the earliest line longest, and so on
// line by line.
//
// The search goes back from the end over the break places, trying each line
// once: quadratic in the places at worst, near linear when a line can only
// grow wider as it takes more (it stops at the first place past the box).
// When the best breaks take more lines than the box holds, it runs again
// once per line the box holds. Its steps and its tables are bounded, and a
// text past them is an error, not a long wait.
namespace eitool {

/// Text bytes the wrapping treats apart from other characters.
inline constexpr std::uint8_t kNoBreakSpaceByte = 0xA0;
inline constexpr std::uint8_t kSoftHyphenByte = 0xAD;
inline constexpr std::uint8_t kEnDashByte = 0x96;
inline constexpr std::uint8_t kEmDashByte = 0x97;
inline constexpr std::uint8_t kClosingGuillemetByte = 0xBB;

/// How wide text is drawn, as the game draws it: a piece's width takes in
/// the spacing between its own characters, and two pieces side by side are
/// `Spacing` apart (the game's letter spacing).
struct WrapMetrics {
  /// The pixels a piece of text takes. It is never given an empty piece,
  /// a line break or a soft hyphen.
  std::function<std::int64_t(std::string_view)> Width;
  std::int64_t Spacing = 0;
};

struct WrapSettings {
  int Box = 0;       ///< pixels a line may take
  int MaxLines = 0;  ///< lines the box holds; 0 for any number
  /// The table's line break byte; '\n' breaks a line as well.
  std::optional<std::uint8_t> LineBreak;
};

/// One line of the wrapped text: the bytes [Begin, End) of the text, less
/// their soft hyphens, and a '-' after them when the line ends at one.
struct WrappedLine {
  std::size_t Begin = 0;
  std::size_t End = 0;
  bool Hyphen = false;

  bool operator==(const WrappedLine&) const = default;
};

struct WrapError {
  enum class Kind {
    kWordTooWide,   ///< a piece with no break in it is wider than the box
    kTooManyLines,  ///< the text needs more lines than the box holds
    kTooLong,       ///< the text is past what the wrapping takes on
  };
  Kind What = Kind::kWordTooWide;
  std::string Word;             ///< the piece as drawn, in text bytes (kWordTooWide)
  std::size_t Offset = 0;       ///< where it starts in the text
  std::int64_t Width = 0;       ///< its width in pixels
  std::size_t LinesNeeded = 0;  ///< the fewest lines the text takes (kTooManyLines)
};

struct LineWrap {
  std::vector<WrappedLine> Lines;
  std::size_t AddedBreaks = 0;     ///< lines less the lines the translator wrote
  std::optional<WrapError> Error;  ///< when set, Lines is empty
};

/// Where to break `text` (text bytes) so that every line fits `settings.Box`
/// in `metrics` and there are at most `settings.MaxLines` lines, or why it
/// cannot be done.
LineWrap WrapLines(std::string_view text, const WrapMetrics& metrics, const WrapSettings& settings);

/// WrapLines for text after text in one measure and box (the entries of a
/// table), keeping its working memory from one text to the next.
class LineWrapper {
 public:
  LineWrapper(WrapMetrics metrics, WrapSettings settings);
  ~LineWrapper();
  LineWrapper(LineWrapper&&) noexcept;
  LineWrapper& operator=(LineWrapper&&) noexcept;

  LineWrap Wrap(std::string_view text);

 private:
  class Search;
  std::unique_ptr<Search> search_;
};

/// The text bytes of the wrapped lines, as the table stores them: each line
/// without its soft hyphens and with its '-' where it ends at one, the lines
/// joined by `line_break` (the translator's own breaks as well).
std::string WrappedText(std::string_view text, const std::vector<WrappedLine>& lines,
                        std::uint8_t line_break);

/// The error as a message names it: the word in UTF-8 and its width, or
/// the lines needed, against the box.
std::string WrapErrorMessage(const WrapError& error, const WrapSettings& settings);

}  // namespace eitool
