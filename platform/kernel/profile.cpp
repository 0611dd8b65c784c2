/*
 * Reads and edits INI files as a plain vector of lines, with no parsed tree. SplitLines cuts the
 * text, Classify tells headers and keys from other lines, and FindSection gives the range of lines
 * a section covers. Each read loads the file afresh and copies its answer out through CopyText or
 * CopyList. A write runs ApplyWrite on the lines inside the UpdateFileAtomically callback and
 * joins them again, so untouched lines keep their bytes.
 */
#include "platform/kernel/profile.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/atomic_file.h"
#include "platform/kernel/handle.h"

namespace {

// One line of the file as it stands, with its own line ending so that an untouched line is
// written back byte for byte.
struct Line {
  std::string text;
  // Empty only for a last line that the file does not end with a line break.
  std::string ending;
};

enum class LineKind { kOther, kSection, kKey };

const char* const kBlanks = " \t";

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

std::vector<Line> SplitLines(const std::string& contents) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < contents.size()) {
    size_t end = contents.find('\n', start);
    Line line;
    if (end == std::string::npos) {
      line.text = contents.substr(start);
      start = contents.size();
    } else {
      line.text = contents.substr(start, end - start);
      line.ending = "\n";
      start = end + 1;
    }
    // The CR moves from the text to the ending, so it never becomes part of a value and a CRLF
    // file keeps its line ends.
    if (!line.text.empty() && line.text.back() == '\r') {
      line.text.pop_back();
      line.ending = "\r" + line.ending;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Classifies a line; a section line gives its name, a key line its name and value.
LineKind Classify(const std::string& text, std::string* name, std::string* value) {
  std::string trimmed = Trim(text);
  if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') return LineKind::kOther;
  if (trimmed[0] == '[') {
    // In [Main] the bracket is at 5, so 4 characters from index 1 give Main. Without a closing
    // bracket the rest of the line is the name.
    size_t close = trimmed.find(']');
    if (name)
      *name = Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return LineKind::kSection;
  }
  // Only the first '=' divides the line, so a value may contain more of them.
  size_t equals = trimmed.find('=');
  if (equals == std::string::npos) return LineKind::kOther;
  if (name) *name = Trim(trimmed.substr(0, equals));
  if (value) {
    std::string v = Trim(trimmed.substr(equals + 1));
    // One matching pair is removed; the length test keeps a lone quote character from counting as
    // both ends.
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
      v = v.substr(1, v.size() - 2);
    *value = v;
  }
  return LineKind::kKey;
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Where a section's lines lie: its header, and the line after its last key line (or after the
// header when it has none).
struct SectionSpan {
  size_t header;
  size_t end;  // first line of the next section, or the end of the file
  size_t afterKeys;
};

// Stops at the first header that matches, so a second section of the same name is not reached. The
// indexes in the span hold only until lines are inserted or erased.
bool FindSection(const std::vector<Line>& lines, const char* section, SectionSpan* span) {
  std::string name;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (Classify(lines[i].text, &name, nullptr) != LineKind::kSection || !SameName(name, section))
      continue;
    span->header = i;
    span->afterKeys = i + 1;
    size_t j = i + 1;
    for (; j < lines.size(); ++j) {
      LineKind kind = Classify(lines[j].text, nullptr, nullptr);
      if (kind == LineKind::kSection) break;
      if (kind == LineKind::kKey) span->afterKeys = j + 1;
    }
    span->end = j;
    return true;
  }
  return false;
}

// Copies a list of names, each ended by NUL and the list by a second NUL, cut to `size`.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
  if (size < 2) {
    if (size == 1) buffer[0] = '\0';
    return 0;
  }
  DWORD at = 0;
  for (const std::string& name : names) {
    if (at + name.size() + 2 > size) {
      DWORD room = size - 2 - at;
      std::memcpy(buffer + at, name.data(), room);
      buffer[size - 2] = '\0';
      buffer[size - 1] = '\0';
      return size - 2;
    }
    std::memcpy(buffer + at, name.c_str(), name.size() + 1);
    at += static_cast<DWORD>(name.size() + 1);
  }
  // The final NUL is not counted: alpha and beta take 6 + 5 bytes, so the answer is 11 and this
  // NUL is the twelfth byte.
  buffer[at] = '\0';
  return at;
}

DWORD CopyText(const std::string& text, LPSTR buffer, DWORD size) {
  DWORD length = static_cast<DWORD>(text.size());
  // Needs a size of at least 1, or size - 1 would wrap around; GetPrivateProfileString turns 0
  // away before it gets here.
  if (length > size - 1) length = size - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return length;
}

bool HasLineBreak(const char* text) { return text && std::strpbrk(text, "\r\n"); }

std::string Join(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& line : lines) out += line.text + line.ending;
  return out;
}

// New lines take the ending of the first line that has one, so additions to a CRLF file are CRLF
// too; an empty file gets a plain newline.
std::string EndingOf(const std::vector<Line>& lines) {
  for (const Line& line : lines)
    if (!line.ending.empty()) return line.ending;
  return "\n";
}

// Applies one write to the file's lines; false when nothing changes.
bool ApplyWrite(std::vector<Line>& lines, const char* section, const char* key, const char* value) {
  const std::string ending = EndingOf(lines);
  SectionSpan span{};
  if (!FindSection(lines, section, &span)) {
    // A deletion in a section that does not exist has nothing to do.
    if (!key || !value) return false;
    // Without this the new lines would be glued to an unfinished last line.
    if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = ending;
    // A blank line sets the new section off, unless the file already ends with one.
    if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back({"", ending});
    lines.push_back({"[" + std::string(section) + "]", ending});
    lines.push_back({std::string(key) + "=" + value, ending});
    return true;
  }
  if (!key) {
    // Takes the header and everything up to the next section, comments and blank lines included.
    lines.erase(lines.begin() + span.header, lines.begin() + span.end);
    return true;
  }
  std::string name;
  for (size_t i = span.header + 1; i < span.end; ++i) {
    // Only the first key of this name is changed or deleted, the same one that a read finds.
    if (Classify(lines[i].text, &name, nullptr) != LineKind::kKey || !SameName(name, key)) continue;
    if (!value) {
      lines.erase(lines.begin() + i);
      return true;
    }
    // The key keeps its spelling and indentation in the file.
    size_t equals = lines[i].text.find('=');
    // Everything through '=' is kept and all after it replaced, blanks and quotes too: with the
    // value new, "Name = old" becomes "Name =new".
    std::string rewritten = lines[i].text.substr(0, equals + 1) + value;
    if (rewritten == lines[i].text) return false;
    lines[i].text = rewritten;
    return true;
  }
  if (!value) return false;
  // A new key goes right after the last one, so blank lines and comments that close the section
  // stay below it.
  size_t at = span.afterKeys;
  // The line before may be the file's last and lack an ending, and the key would then run into it.
  if (at > 0 && lines[at - 1].ending.empty()) lines[at - 1].ending = ending;
  lines.insert(lines.begin() + at, {std::string(key) + "=" + value, ending});
  return true;
}

}  // namespace

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                              DWORD size, LPCSTR fileName) {
  if (!buffer || size == 0) return 0;
  // The default loses its surrounding blanks but, unlike a value from the file, keeps its quotes.
  std::string fallback = Trim(defaultValue ? defaultValue : "");
  std::string contents;
  bool haveFile = fileName && *fileName && ReadWholeFile(fileName, contents);
  // A file that cannot be read counts as empty, which leads to the default or an empty list.
  std::vector<Line> lines = haveFile ? SplitLines(contents) : std::vector<Line>();

  if (!section) {
    std::vector<std::string> names;
    std::string name;
    for (const Line& line : lines)
      if (Classify(line.text, &name, nullptr) == LineKind::kSection) names.push_back(name);
    return CopyList(names, buffer, size);
  }
  SectionSpan span{};
  // When the section is missing, found keeps both loops below from running.
  bool found = FindSection(lines, section, &span);
  if (!key) {
    std::vector<std::string> names;
    std::string name;
    for (size_t i = span.header + 1; found && i < span.end; ++i) {
      if (Classify(lines[i].text, &name, nullptr) != LineKind::kKey) continue;
      bool seen = false;
      // Names that differ only in case are listed once, in their first spelling, as a lookup also
      // stops at the first.
      for (const std::string& earlier : names) seen = seen || SameName(earlier, name.c_str());
      if (!seen) names.push_back(name);
    }
    return CopyList(names, buffer, size);
  }
  std::string name, value;
  for (size_t i = span.header + 1; found && i < span.end; ++i) {
    if (Classify(lines[i].text, &name, &value) == LineKind::kKey && SameName(name, key))
      return CopyText(value, buffer, size);
  }
  return CopyText(fallback, buffer, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  char text[64];
  // An empty value copies 0 characters and so gives the default. Text that does not start with a
  // number gives 0, and 12abc gives 12.
  if (!key || GetPrivateProfileString(section, key, "", text, sizeof text, fileName) == 0)
    return static_cast<UINT>(defaultValue);
  return static_cast<UINT>(std::strtol(text, nullptr, 10));
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  // Besides line breaks and '=', this refuses a ']' in the section, which would end the header
  // early, and a key that is blank or starts with '[', ';' or '#', which would read back as a
  // header or comment.
  if (!fileName || !*fileName || !section || HasLineBreak(section) || HasLineBreak(key) ||
      HasLineBreak(value) || std::strchr(section, ']') || (key && std::strchr(key, '=')) ||
      (key && (Trim(key).empty() || std::strchr("[;#", Trim(key)[0])))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error = UpdateFileAtomically(fileName, 0666, false, [&](std::string& contents) {
    // The lines are split here, from the contents handed to the callback, so the change applies to
    // that text and not to an earlier read.
    std::vector<Line> lines = SplitLines(contents);
    if (!ApplyWrite(lines, section, key, value)) return false;
    contents = Join(lines);
    return true;
  });
  SetLastError(error);
  return error == ERROR_SUCCESS;
}
