#pragma once
// The pieces of one line of a frame-server script: comments and blanks cut
// away, and a call such as Name("text", 12, key=value) taken apart.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/standalone.h"  // EqualsIgnoringCase

namespace stillreel {

struct ScriptArgument {
  std::string name;                  // empty for a positional argument
  std::optional<std::string> text;   // a double-quoted string
  std::optional<int64_t> number;     // a whole decimal number
  std::string word;                  // any other bare value (true, 23.976, ...)
};

struct ScriptCall {
  std::string name;
  std::vector<ScriptArgument> arguments;
};

// The line without a trailing CR, without a "#" comment outside quotes, trimmed.
std::string_view StatementOf(std::string_view line);
// "return last", any case, blanks between.
bool IsReturnLast(std::string_view statement);
// The call, or nothing when the statement is not exactly one well-formed call.
std::optional<ScriptCall> ParseScriptCall(std::string_view statement);

}  // namespace stillreel
