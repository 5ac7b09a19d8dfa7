// The key-script parser: blanks, quotes and brackets split the script into
// words and groups, each word is a key name or one of the prefixed forms.
#include "machine/src/key_script.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <stdexcept>

#include "machine/cp437.h"

namespace machine::keys {

namespace {

// Every parse error ends here: the message is "Tastenskript: ", the reason, then the refused token
// in quotes, e.g. Tastenskript: unbekanntes Element: "chr:300".
[[noreturn]] void refuse(std::string_view why, std::string_view token) {
  throw std::invalid_argument("Tastenskript: " + std::string(why) + ": \"" + std::string(token) +
                              "\"");
}

// Only the text is lowered, so the prefix must be given in lower case; "EXT:80" then matches
// "ext:".
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// The decimal number after a prefix such as "chr:", or nothing when the
// rest is not a number of at most maxValue.
std::optional<std::uint32_t> numberAfter(std::string_view word, std::size_t prefixLength,
                                         std::uint32_t maxValue) {
  // The prefix has already been matched, so only digits remain; an empty rest such as "chr:" is
  // refused.
  const std::string_view digits = word.substr(prefixLength);
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars takes no sign for an unsigned value, so "wait:-5" fails; "chr:12x" fails because
  // digits remain unread; "chr:256" fails because it exceeds 255.
  if (error != std::errc() || end != digits.data() + digits.size() || value > maxValue) {
    return std::nullopt;
  }
  return value;
}

// Only letters, digits, '_', '-' and '.' pass, and the names "." and ".." are refused.
bool isSnapName(std::string_view name) {
  if (name.empty()) return false;
  for (const char ch : name) {
    const bool ok =
        std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == '.';
    if (!ok) return false;
  }
  return name != "." && name != "..";
}

bool isBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

}  // namespace

std::vector<ScriptStep> parseKeyScript(std::string_view script) {
  std::vector<ScriptStep> steps;
  bool inGroup = false;
  ScriptStep group;
  // Outside a group each key becomes a Keys step of its own; inside a group keys gather until the
  // closing bracket.
  auto addKey = [&](KeyCode key) {
    if (inGroup) {
      group.keys.push_back(key);
    } else {
      steps.push_back(ScriptStep{ScriptStep::Kind::Keys, {key}, 0, {}});
    }
  };

  std::size_t pos = 0;
  while (pos < script.size()) {
    const char ch = script[pos];
    if (isBlank(ch)) {
      ++pos;
      continue;
    }
    if (ch == '[') {
      if (inGroup) refuse("Gruppe in einer Gruppe", "[");
      inGroup = true;
      // Clears the keys of any earlier group before this one starts collecting.
      group = ScriptStep{};
      ++pos;
      continue;
    }
    if (ch == ']') {
      if (!inGroup) refuse("Gruppenende ohne Gruppe", "]");
      inGroup = false;
      // An empty group such as "[ ]" adds no step.
      if (!group.keys.empty()) steps.push_back(group);
      ++pos;
      continue;
    }
    if (ch == '"') {
      // There is no escape: the next quote always closes the text. Each converted code page byte
      // becomes one ordinary key, so "" adds nothing and quoted text inside a group joins the
      // group.
      const std::size_t close = script.find('"', pos + 1);
      if (close == std::string_view::npos)
        refuse("Text ohne schließendes Anführungszeichen", script.substr(pos));
      for (const char code : cp437::fromUtf8(script.substr(pos + 1, close - pos - 1))) {
        addKey(KeyCode{false, static_cast<std::uint8_t>(code)});
      }
      pos = close + 1;
      continue;
    }
    // A word ends at a blank or a bracket, so "Enter]" closes a group, while a quote inside a word
    // stays part of it.
    std::size_t end = pos;
    while (end < script.size() && !isBlank(script[end]) && script[end] != '[' &&
           script[end] != ']') {
      ++end;
    }
    const std::string_view word = script.substr(pos, end - pos);
    pos = end;
    // Names are tried first; the prefixed forms are reached only when no name matches.
    if (const auto key = keyByName(word)) {
      addKey(*key);
    } else if (startsWithIgnoringCase(word, "ext:")) {
      const auto scan = numberAfter(word, 4, 255);
      if (!scan) refuse("unbekanntes Element", word);
      addKey(KeyCode{true, static_cast<std::uint8_t>(*scan)});
    } else if (startsWithIgnoringCase(word, "chr:")) {
      const auto code = numberAfter(word, 4, 255);
      if (!code) refuse("unbekanntes Element", word);
      addKey(KeyCode{false, static_cast<std::uint8_t>(*code)});
    } else if (startsWithIgnoringCase(word, "wait:")) {
      const auto ms = numberAfter(word, 5, kMaxWaitMs);
      if (!ms) refuse("unbekanntes Element", word);
      // The number is checked before the group, so a bad wait inside a group is reported as an
      // unknown element.
      if (inGroup) refuse("in einer Gruppe nicht erlaubt", word);
      steps.push_back(ScriptStep{ScriptStep::Kind::Wait, {}, *ms, {}});
    } else if (startsWithIgnoringCase(word, "snap:")) {
      const std::string_view name = word.substr(5);
      if (!isSnapName(name)) refuse("unbekanntes Element", word);
      if (inGroup) refuse("in einer Gruppe nicht erlaubt", word);
      steps.push_back(ScriptStep{ScriptStep::Kind::Snap, {}, 0, std::string(name)});
    } else {
      refuse("unbekanntes Element", word);
    }
  }
  // The script ended while a group was still open.
  if (inGroup) refuse("Gruppe ohne Ende", "[");
  return steps;
}

}  // namespace machine::keys
