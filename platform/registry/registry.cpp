/*
 * Keeps typed values under a tree of keys in one text file. Parse turns the text into a flat list
 * of key blocks and Format turns it back; the tree exists only in the backslash-separated paths. A
 * call resolves its handle with PathOf and adds any sub key with JoinPath. Queries then search
 * what ReadRegistry parsed, while changes go through Update, which parses and rewrites the text
 * within one file update. No parsed registry outlives a call, so handles carry paths and not
 * pointers into it.
 */
#include "platform/registry/registry.h"

#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/kernel/atomic_file.h"
#include "platform/kernel/handle_registry.h"
#include "platform/quoted_text.h"

// The file, one block per key in the manner of a .reg export:
//   [HKEY_CLASSES_ROOT\ubxfile\shell\open\command]
//   @="/usr/bin/ubx %1"
//   "Size"=dword:00000010
//   "Data"=hex:00,ff
//   "Path"=hex(2):...      (any other type, as bytes)
// Texts are quoted with \\ \" \n \r \t and \xHH escapes, so that no value can break a line.

namespace {

// The data is raw bytes whatever the type: a REG_DWORD is its 4 bytes in the machine's own order,
// turned into digits when the file is written.
struct Value {
  std::string name;  // "" for the default value
  DWORD type;
  std::string data;  // texts without their terminator
};

// One block of the file. Nesting is not stored: a deeper key is simply another entry with a longer
// path.
struct Key {
  std::string path;  // "HKEY_CLASSES_ROOT\a\b", in the case it was created with
  std::vector<Value> values;
};

struct Registry {
  std::vector<Key> keys;
};

// An open key: the root's name and the path below it.
struct OpenKey {
  // A handle can outlast its key. Queries then find nothing, while setting a value creates the
  // block again.
  std::string path;
};

// The predefined roots are fixed numbers, not addresses, so they must be recognised before a
// handle is treated as an OpenKey.
const char* RootName(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
  if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  return nullptr;
}

bool PathOf(HKEY key, std::string* path) {
  if (const char* root = RootName(key)) {
    *path = root;
    return true;
  }
  // The handle is looked up before it is dereferenced, so a closed or foreign one is refused
  // without touching its memory.
  if (!CHandleRegistry::Shared().IsLive(key, HandleKind::kRegistryKey)) return false;
  *path = reinterpret_cast<OpenKey*>(key)->path;
  return true;
}

// Ignores case, for key paths and value names alike.
bool SameText(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Joins `base` and a sub key, dropping empty components; false for names the file cannot hold.
bool JoinPath(const std::string& base, LPCSTR subKey, std::string* path) {
  *path = base;
  if (!subKey) return true;
  std::string part;
  for (const char* c = subKey;; ++c) {
    // The terminator ends a component just as a backslash does. Below HKEY_CLASSES_ROOT, "a\\b\"
    // with its doubled and trailing backslashes gives HKEY_CLASSES_ROOT\a\b.
    if (*c == '\\' || *c == '\0') {
      if (!part.empty()) *path += "\\" + part;
      part.clear();
      if (*c == '\0') break;
    } else if (static_cast<unsigned char>(*c) < 0x20 || *c == ']') {
      return false;
    } else {
      part += *c;
    }
  }
  return true;
}

std::string Quote(const std::string& text) { return QuoteText(text, QuoteStyle::kRegistry); }

// Reads a quoted text at `at`; advances past it.
bool Unquote(const std::string& line, size_t& at, std::string* text) {
  if (at >= line.size() || line[at] != '"') return false;
  text->clear();
  for (++at; at < line.size(); ++at) {
    char c = line[at];
    if (c == '"') {
      ++at;
      return true;
    }
    if (c != '\\') {
      *text += c;
      continue;
    }
    // A backslash that ends the line has nothing to escape, so the text is malformed.
    if (++at >= line.size()) return false;
    switch (line[at]) {
      case 'n':
        *text += '\n';
        break;
      case 'r':
        *text += '\r';
        break;
      case 't':
        *text += '\t';
        break;
      case 'x': {
        // Both hex digits must lie within the line. The loop's own step then moves past the second
        // one.
        if (at + 2 >= line.size()) return false;
        *text += static_cast<char>(std::strtol(line.substr(at + 1, 2).c_str(), nullptr, 16));
        at += 2;
        break;
      }
      default:
        *text += line[at];
    }
  }
  // The line ended before the closing quote.
  return false;
}

std::string HexBytes(const std::string& data) {
  std::string out;
  char hex[4];
  for (size_t i = 0; i < data.size(); ++i) {
    // The cast stops a byte such as 0xff from being widened as a negative number. Bytes 0 and 255
    // give "00,ff".
    std::snprintf(hex, sizeof hex, i ? ",%02x" : "%02x", static_cast<unsigned char>(data[i]));
    out += hex;
  }
  return out;
}

bool ParseHex(const std::string& text, std::string* data) {
  data->clear();
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ',' || text[at] == ' ') {
      ++at;
      continue;
    }
    char* end = nullptr;
    long byte = std::strtol(text.c_str() + at, &end, 16);
    // No digits at this position, or a number beyond one byte such as "100" (256), rejects the
    // whole value.
    if (end == text.c_str() + at || byte < 0 || byte > 255) return false;
    *data += static_cast<char>(byte);
    at = static_cast<size_t>(end - text.c_str());
  }
  return true;
}

// Reads one line in any of the forms Format writes. `line` must not be empty; Parse skips empty
// lines before calling.
bool ParseValue(const std::string& line, Value* value) {
  size_t at = 0;
  if (line[0] == '@') {
    value->name.clear();
    at = 1;
  } else if (!Unquote(line, at, &value->name)) {
    return false;
  }
  if (at >= line.size() || line[at] != '=') return false;
  std::string rest = line.substr(at + 1);
  if (!rest.empty() && rest[0] == '"') {
    size_t from = 0;
    value->type = REG_SZ;
    return Unquote(rest, from, &value->data);
  }
  if (rest.rfind("dword:", 0) == 0) {
    DWORD number = static_cast<DWORD>(std::strtoul(rest.c_str() + 6, nullptr, 16));
    value->type = REG_DWORD;
    // Stored as the number's own bytes, the form RegSetValueEx receives: "dword:00000010" becomes
    // the 4 bytes of 16.
    value->data.assign(reinterpret_cast<const char*>(&number), sizeof number);
    return true;
  }
  if (rest.rfind("hex:", 0) == 0) {
    value->type = REG_BINARY;
    return ParseHex(rest.substr(4), &value->data);
  }
  if (rest.rfind("hex(", 0) == 0) {
    size_t close = rest.find("):");
    if (close == std::string::npos) return false;
    // The type is hexadecimal and the conversion stops at the ')': "hex(2):" gives 2,
    // REG_EXPAND_SZ.
    value->type = static_cast<DWORD>(std::strtoul(rest.c_str() + 4, nullptr, 16));
    return ParseHex(rest.substr(close + 2), &value->data);
  }
  return false;
}

// Comments and lines that do not parse are left out of the result, so the next change writes the
// file without them.
Registry Parse(const std::string& contents) {
  Registry registry;
  Key* current = nullptr;
  size_t start = 0;
  while (start < contents.size()) {
    size_t end = contents.find('\n', start);
    if (end == std::string::npos) end = contents.size();
    std::string line = contents.substr(start, end - start);
    start = end + 1;
    // Accepts files saved with CR LF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t close = line.rfind(']');
      // A header without ']' or with nothing between the brackets opens no key. The values under
      // it are then skipped instead of landing in the block above.
      if (close == std::string::npos || close < 2) {
        current = nullptr;
        continue;
      }
      registry.keys.push_back({line.substr(1, close - 1), {}});
      // Adding a key may move the whole vector, so `current` is taken anew after each push_back.
      current = &registry.keys.back();
      continue;
    }
    Value value;
    if (current && ParseValue(line, &value)) current->values.push_back(value);
  }
  return registry;
}

std::string Format(const Registry& registry) {
  std::string out = "; Tarnwick registry\n";
  for (const Key& key : registry.keys) {
    out += "\n[" + key.path + "]\n";
    for (const Value& value : key.values) {
      out += value.name.empty() ? "@" : Quote(value.name);
      out += '=';
      if (value.type == REG_SZ) {
        out += Quote(value.data);
      } else if (value.type == REG_DWORD && value.data.size() == 4) {
        DWORD number;
        std::memcpy(&number, value.data.data(), 4);
        char hex[16];
        std::snprintf(hex, sizeof hex, "dword:%08x", number);
        out += hex;
      } else if (value.type == REG_BINARY) {
        out += "hex:" + HexBytes(value.data);
      } else {
        char type[16];
        // Written in hexadecimal because ParseValue reads the type in base 16.
        std::snprintf(type, sizeof type, "hex(%x):", value.type);
        out += type + HexBytes(value.data);
      }
      out += '\n';
    }
  }
  return out;
}

Registry ReadRegistry() {
  std::string contents;
  ReadWholeFile(GetRegistryFilePath().Str(), contents);
  return Parse(contents);
}

// Finds only keys with a block of their own; KeyExists also counts the ones implied by deeper
// keys.
Key* FindKey(Registry& registry, const std::string& path) {
  for (Key& key : registry.keys)
    if (SameText(key.path, path)) return &key;
  return nullptr;
}

// `keyPath` is `path` or a key below it.
bool IsAtOrBelow(const std::string& keyPath, const std::string& path) {
  if (keyPath.size() < path.size()) return false;
  // The prefix must end at a component: HKEY_CLASSES_ROOT\ab is not below HKEY_CLASSES_ROOT\a, as
  // 'b' stands where the backslash should.
  if (keyPath.size() > path.size() && keyPath[path.size()] != '\\') return false;
  return strncasecmp(keyPath.c_str(), path.c_str(), path.size()) == 0;
}

// A key exists with a block of its own or as the way to a deeper key, as every key on the path to
// an existing key exists in the registry this one imitates; a hand-written file need not list them.
bool KeyExists(const Registry& registry, const std::string& path) {
  // A path without a backslash is a bare root, which exists even in an empty file.
  if (path.find('\\') == std::string::npos) return true;
  for (const Key& key : registry.keys)
    if (IsAtOrBelow(key.path, path)) return true;
  return false;
}

// Adds a block for `path` unless it has one; the keys above it exist through it.
Key* EnsureKey(Registry& registry, const std::string& path) {
  // The returned pointer holds only until another key is added to the registry.
  if (Key* key = FindKey(registry, path)) return key;
  registry.keys.push_back({path, {}});
  return &registry.keys.back();
}

// The names of the keys directly below `path`, with blocks or implied by deeper ones, each once
// (in the case first written), in the order of their names.
std::vector<std::string> SubKeyNames(const Registry& registry, const std::string& path) {
  std::vector<std::string> names;
  for (const Key& key : registry.keys) {
    // Skips the key itself: a child needs a backslash and at least one more character.
    if (key.path.size() <= path.size() + 1 || !IsAtOrBelow(key.path, path)) continue;
    std::string rest = key.path.substr(path.size() + 1);
    // From "ubxfile\shell\open\command" only "ubxfile" is taken, so a deep block also yields the
    // child that leads to it.
    std::string name = rest.substr(0, rest.find('\\'));
    bool known = false;
    for (const std::string& seen : names) known = known || SameText(seen, name);
    if (!known) names.push_back(name);
  }
  // Sorting makes an index independent of the order of blocks in the file.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  });
  return names;
}

// Changes the file under its lock from a fresh read.
LONG Update(const std::function<bool(Registry&)>& change) {
  // `change` works on the contents handed over inside the update, not on an earlier read, so it
  // must repeat any check made before. It returns false when there is nothing to write.
  DWORD error =
      UpdateFileAtomically(GetRegistryFilePath().Str(), 0600, true, [&](std::string& contents) {
        Registry registry = Parse(contents);
        if (!change(registry)) return false;
        contents = Format(registry);
        return true;
      });
  // Whatever went wrong with the file, callers see one code.
  return error == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG MakeHandle(const std::string& path, PHKEY result) {
  auto* open = new (std::nothrow) OpenKey{path};
  if (!open) return ERROR_NOT_ENOUGH_MEMORY;
  // A handle that cannot be registered would be refused by every later call, so the OpenKey is
  // freed here.
  if (!CHandleRegistry::Shared().Register(open, HandleKind::kRegistryKey)) {
    delete open;
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  *result = reinterpret_cast<HKEY>(open);
  return ERROR_SUCCESS;
}

LONG SetValue(const std::string& path, const std::string& name, DWORD type,
              const std::string& data) {
  return Update([&](Registry& registry) {
    Key* key = EnsureKey(registry, path);
    for (Value& value : key->values) {
      // An existing value is changed in place and keeps its position and the case of its name.
      if (SameText(value.name, name)) {
        value.type = type;
        value.data = data;
        return true;
      }
    }
    key->values.push_back({name, type, data});
    return true;
  });
}

const Value* FindValue(const Key* key, const std::string& name) {
  // A key that exists only through deeper ones has no block, hence no values.
  if (!key) return nullptr;
  for (const Value& value : key->values)
    if (SameText(value.name, name)) return &value;
  return nullptr;
}

}  // namespace

CString GetRegistryFilePath() {
  const char* named = std::getenv("TARNWICK_REGISTRY");
  // An empty variable counts as unset.
  if (named && *named) return CString(named);
  std::string base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute path is accepted, so the file does not move with the current directory.
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.config";
  }
  return CString(base + "/tarnwick/registry");
}

LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::string base, path;
  if (!PathOf(key, &base)) return ERROR_INVALID_HANDLE;
  if (!JoinPath(base, subKey, &path)) return ERROR_INVALID_PARAMETER;
  // A key that exists, with a block or through a deeper key, is opened without writing.
  if (!KeyExists(ReadRegistry(), path)) {
    LONG written = Update([&](Registry& fresh) {
      // Another process may have created the key since the read above; then there is nothing left
      // to write.
      if (KeyExists(fresh, path)) return false;
      EnsureKey(fresh, path);
      return true;
    });
    if (written != ERROR_SUCCESS) return written;
  }
  return MakeHandle(path, result);
}

LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::string base, path;
  if (!PathOf(key, &base)) return ERROR_INVALID_HANDLE;
  // A name the file cannot hold cannot belong to an existing key, so it is reported as missing and
  // not as a bad parameter.
  if (!JoinPath(base, subKey, &path)) return ERROR_FILE_NOT_FOUND;
  if (!KeyExists(ReadRegistry(), path)) return ERROR_FILE_NOT_FOUND;
  return MakeHandle(path, result);
}

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  return RegOpenKey(key, subKey, result);
}

LONG RegCloseKey(HKEY key) {
  // The roots own no OpenKey, so closing them frees nothing and succeeds.
  if (RootName(key)) return ERROR_SUCCESS;
  // Unregistering comes before the delete: a handle the registry does not know is never freed.
  if (!CHandleRegistry::Shared().Unregister(key, HandleKind::kRegistryKey))
    return ERROR_INVALID_HANDLE;
  delete reinterpret_cast<OpenKey*>(key);
  return ERROR_SUCCESS;
}

LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameSize) {
  std::string path;
  if (!PathOf(key, &path)) return ERROR_INVALID_HANDLE;
  // Each call reads afresh, so deleting a key between calls moves the later names down by one
  // index.
  Registry registry = ReadRegistry();
  if (!KeyExists(registry, path)) return ERROR_FILE_NOT_FOUND;
  std::vector<std::string> names = SubKeyNames(registry, path);
  if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
  const std::string& found = names[index];
  // Equal sizes are still too small, as the terminator needs a byte: "ubxfile" takes 8.
  if (!name || nameSize <= found.size()) return ERROR_MORE_DATA;
  std::memcpy(name, found.c_str(), found.size() + 1);
  return ERROR_SUCCESS;
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey) {
  std::string base, path;
  if (!PathOf(key, &base)) return ERROR_INVALID_HANDLE;
  // A sub key made only of backslashes joins to `base` itself, which must not be deleted through
  // this call.
  if (!subKey || !*subKey || !JoinPath(base, subKey, &path) || path == base)
    return ERROR_INVALID_PARAMETER;
  bool found = false;
  LONG result = Update([&](Registry& registry) {
    std::vector<Key> kept;
    size_t removedAt = 0;
    for (Key& k : registry.keys) {
      if (!IsAtOrBelow(k.path, path)) {
        kept.push_back(std::move(k));
      } else if (!found) {
        found = true;
        // The number of blocks kept so far is the place of the first removed block in the new
        // list.
        removedAt = kept.size();
      }
    }
    if (!found) return false;
    // The key above stays, as it would had it a block of its own: when the deleted key was all
    // that made it exist, it gets an empty block where the deleted one stood.
    std::string parent = path.substr(0, path.rfind('\\'));
    registry.keys = std::move(kept);
    // If HKEY_CLASSES_ROOT\a\b was the only block and is deleted, HKEY_CLASSES_ROOT\a gets an
    // empty one. A root as parent exists anyway and needs none.
    if (!KeyExists(registry, parent))
      registry.keys.insert(registry.keys.begin() + static_cast<std::ptrdiff_t>(removedAt),
                           Key{parent, {}});
    return true;
  });
  if (result != ERROR_SUCCESS) return result;
  // A missing key makes the change a no-op, which Update's result does not tell apart, so `found`
  // does.
  return found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD dataLength) {
  if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
  std::string base, path;
  if (!PathOf(key, &base)) return ERROR_INVALID_HANDLE;
  if (!JoinPath(base, subKey, &path)) return ERROR_INVALID_PARAMETER;
  return SetValue(path, "", REG_SZ, data);
}

LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, PLONG valueLength) {
  std::string base, path;
  if (!PathOf(key, &base)) return ERROR_INVALID_HANDLE;
  if (!JoinPath(base, subKey, &path)) return ERROR_FILE_NOT_FOUND;
  Registry registry = ReadRegistry();
  if (!KeyExists(registry, path)) return ERROR_FILE_NOT_FOUND;
  const Value* found = FindValue(FindKey(registry, path), "");
  // The value may be of another type and hold zero bytes; the text ends at the first one, so the
  // size reported matches the string.
  std::string text = found ? found->data.substr(0, found->data.find('\0')) : std::string();
  LONG needed = static_cast<LONG>(text.size() + 1);
  if (!value) {
    if (valueLength) *valueLength = needed;
    return ERROR_SUCCESS;
  }
  if (!valueLength) return ERROR_INVALID_PARAMETER;
  if (*valueLength < needed) {
    *valueLength = needed;
    return ERROR_MORE_DATA;
  }
  std::memcpy(value, text.c_str(), text.size() + 1);
  *valueLength = needed;
  return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD dataLength) {
  std::string path;
  if (!PathOf(key, &path)) return ERROR_INVALID_HANDLE;
  if (!data && dataLength) return ERROR_INVALID_PARAMETER;
  std::string name = valueName ? valueName : "";
  std::string bytes(reinterpret_cast<const char*>(data), data ? dataLength : 0);
  // Texts are stored up to their first zero byte, so "ubx" passed with its terminator as 4 bytes
  // is kept as 3.
  if (type == REG_SZ || type == REG_EXPAND_SZ) bytes = bytes.substr(0, bytes.find('\0'));
  if (type == REG_DWORD && bytes.size() != 4) return ERROR_INVALID_PARAMETER;
  return SetValue(path, name, type, bytes);
}

LONG RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                     LPDWORD dataLength) {
  std::string path;
  if (!PathOf(key, &path)) return ERROR_INVALID_HANDLE;
  Registry registry = ReadRegistry();
  const Value* found = FindValue(FindKey(registry, path), valueName ? valueName : "");
  if (!found) return ERROR_FILE_NOT_FOUND;
  std::string bytes = found->data;
  // Puts back the terminator that was cut on storing: a stored "ubx" is reported and copied as 4
  // bytes.
  if (found->type == REG_SZ || found->type == REG_EXPAND_SZ) bytes += '\0';
  // The type is given even when only the size is asked for or the buffer proves too small.
  if (type) *type = found->type;
  if (!data) {
    if (dataLength) *dataLength = static_cast<DWORD>(bytes.size());
    return ERROR_SUCCESS;
  }
  if (!dataLength) return ERROR_INVALID_PARAMETER;
  if (*dataLength < bytes.size()) {
    *dataLength = static_cast<DWORD>(bytes.size());
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, bytes.data(), bytes.size());
  *dataLength = static_cast<DWORD>(bytes.size());
  return ERROR_SUCCESS;
}

LONG RegDeleteValue(HKEY key, LPCSTR valueName) {
  std::string path;
  if (!PathOf(key, &path)) return ERROR_INVALID_HANDLE;
  std::string name = valueName ? valueName : "";
  bool found = false;
  LONG result = Update([&](Registry& registry) {
    Key* k = FindKey(registry, path);
    // A key without a block has no values to delete; `found` stays false and the caller gets
    // ERROR_FILE_NOT_FOUND.
    if (!k) return false;
    for (size_t i = 0; i < k->values.size(); ++i) {
      if (SameText(k->values[i].name, name)) {
        k->values.erase(k->values.begin() + i);
        found = true;
        // Leaving at once matters, as the erase has shifted the values behind this index.
        return true;
      }
    }
    return false;
  });
  if (result != ERROR_SUCCESS) return result;
  return found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}
