/*
 * Cuts a script line down to its statement and takes a call apart in one left-to-right pass.
 * StatementOf has to come first, since the parsers know nothing of comments. ParseScriptCall then
 * drives a Reader through name, parentheses and arguments, with ParseArgument and ParseValue
 * moving the same cursor. A mismatch at any point yields nothing, not a partial call.
 */
#include "video/core/script_line.h"

#include <cctype>
#include <charconv>

namespace stillreel {
namespace {

constexpr std::string_view kScriptBlanks = " \t\r";

bool IsBlank(char c) { return kScriptBlanks.find(c) != std::string_view::npos; }
// The cast matters: isalpha and isalnum are undefined for a negative char, which a non-ASCII byte
// can be.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsWordChar(char c) { return IsNameChar(c) || c == '.' || c == '+' || c == '-'; }

// A cursor over one statement.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  void SkipBlanks() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
  }
  bool AtEnd() const { return at_ >= text_.size(); }
  bool Take(char c) {
    SkipBlanks();
    if (AtEnd() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  char Peek() {
    SkipBlanks();
    return AtEnd() ? '\0' : text_[at_];
  }
  std::string TakeWhile(bool (*accept)(char)) {
    SkipBlanks();
    size_t start = at_;
    while (at_ < text_.size() && accept(text_[at_])) ++at_;
    return std::string(text_.substr(start, at_ - start));
  }
  // There are no escapes: the text runs to the next quote, blanks and commas kept. An unclosed
  // quote gives nothing but leaves the opening one consumed, so the caller must give up.
  std::optional<std::string> TakeQuoted() {
    if (!Take('"')) return std::nullopt;
    size_t close = text_.find('"', at_);
    if (close == std::string_view::npos) return std::nullopt;
    std::string quoted(text_.substr(at_, close - at_));
    at_ = close + 1;
    return quoted;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// The whole word must be the number: 12 gives 12, but 23.976 stops at the dot and +5 at the sign,
// so both stay words, as does a value too large for int64_t.
std::optional<int64_t> WholeNumber(const std::string& word) {
  int64_t value = 0;
  const char* end = word.data() + word.size();
  auto [stop, error] = std::from_chars(word.data(), end, value);
  if (error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

std::optional<ScriptArgument> ParseValue(Reader& reader, std::string name) {
  ScriptArgument argument;
  argument.name = std::move(name);
  if (reader.Peek() == '"') {
    argument.text = reader.TakeQuoted();
    if (!argument.text) return std::nullopt;
    return argument;
  }
  argument.word = reader.TakeWhile(IsWordChar);
  if (argument.word.empty()) return std::nullopt;
  argument.number = WholeNumber(argument.word);
  return argument;
}

// name=value or value.
std::optional<ScriptArgument> ParseArgument(Reader& reader) {
  if (IsNameStart(reader.Peek())) {
    // Tried on a copy, since a bare word starts like a name: for true with no equals sign after
    // it, the original cursor still stands before the word.
    Reader lookahead = reader;
    std::string name = lookahead.TakeWhile(IsNameChar);
    if (lookahead.Take('=')) {
      reader = lookahead;
      return ParseValue(reader, std::move(name));
    }
  }
  return ParseValue(reader, {});
}

}  // namespace

std::string_view StatementOf(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    // A # inside quotes is text: f("a#b") # x becomes f("a#b").
    if (line[i] == '#' && !quoted) {
      line = line.substr(0, i);
      break;
    }
  }
  return TrimBlanks(line, kScriptBlanks);
}

bool IsReturnLast(std::string_view statement) {
  Reader reader(statement);
  std::string keyword = reader.TakeWhile(IsNameChar);
  std::string value = reader.TakeWhile(IsNameChar);
  reader.SkipBlanks();
  return reader.AtEnd() && EqualsIgnoringCase(keyword, "return") && EqualsIgnoringCase(value, "last");
}

std::optional<ScriptCall> ParseScriptCall(std::string_view statement) {
  Reader reader(statement);
  ScriptCall call;
  if (!IsNameStart(reader.Peek())) return std::nullopt;
  call.name = reader.TakeWhile(IsNameChar);
  if (!reader.Take('(')) return std::nullopt;
  // The empty list is settled here because the loop demands an argument each time round, which
  // also refuses f(1,).
  if (!reader.Take(')')) {
    do {
      std::optional<ScriptArgument> argument = ParseArgument(reader);
      if (!argument) return std::nullopt;
      call.arguments.push_back(std::move(*argument));
    } while (reader.Take(','));
    if (!reader.Take(')')) return std::nullopt;
  }
  reader.SkipBlanks();
  if (!reader.AtEnd()) return std::nullopt;
  return call;
}

}  // namespace stillreel
