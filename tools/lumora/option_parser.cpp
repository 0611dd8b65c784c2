/*
 * Sorts a command's arguments into option values and positional arguments, working from left to
 * right against the two name sets given to the constructor. Parse fills the maps and lists that
 * the query methods read, so it has to run first; it adds to them without clearing, so one object
 * suits one command line. WantsHelp and ParsePositive keep no state.
 */
#include "tools/lumora/option_parser.h"

#include <cerrno>
#include <cstdlib>

bool COptionParser::Parse(int argc, char** argv, std::string& error) {
  for (int i = 0; i < argc; ++i) {
    // Reset for each argument, so after the loop it names an option only if that option took the
    // very last argument.
    m_lastTakenBy.clear();
    std::string arg = argv[i];
    if (arg == "-" || arg.size() < 2 || arg[0] != '-') {
      m_positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      for (++i; i < argc; ++i) m_positional.push_back(argv[i]);
      break;
    }
    std::string name = arg;
    std::string value;
    bool hasValue = false;
    // Only the first '=' splits: "--out=a=b" gives the name "--out" and the value "a=b".
    size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      hasValue = true;
    }
    // A flag written with "=value" fails this test and, unless it is also a valued option, is
    // reported as unknown.
    if (m_flags.count(name) && !hasValue) {
      m_values[name] = "";
    } else if (m_valued.count(name)) {
      if (!hasValue) {
        // "--display --block 7": the option's value was left out, not "--block".
        if (i + 1 >= argc || IsOptionName(argv[i + 1])) {
          error = "option " + name + " needs a value";
          return false;
        }
        value = argv[++i];
        m_lastTakenBy = name;
      }
      // A repeated option keeps its last value.
      m_values[name] = value;
    } else {
      error = "unknown option " + name;
      return false;
    }
  }
  return true;
}

std::string COptionParser::Value(const std::string& name, const std::string& fallback) const {
  auto it = m_values.find(name);
  return it == m_values.end() ? fallback : it->second;
}

bool COptionParser::TakeOneFile(std::string& path, std::string& error) const {
  if (m_positional.size() == 1) {
    path = m_positional[0];
    return true;
  }
  error = MissingFile("expected exactly one FILE");
  return false;
}

bool COptionParser::TakeFiles(std::vector<std::string>& paths, std::string& error) const {
  paths = m_positional;
  if (!paths.empty()) return true;
  error = MissingFile("expected a FILE");
  return false;
}

// An option that took the file as its value is the likelier slip.
std::string COptionParser::MissingFile(const char* otherwise) const {
  if (m_positional.empty() && !m_lastTakenBy.empty())
    return "option " + m_lastTakenBy + " needs a value";
  return otherwise;
}

bool WantsHelp(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

bool ParsePositive(const std::string& text, long max, long& value) {
  // strtol would skip leading blanks and accept a sign; requiring a digit first rules both out.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  long parsed = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < 1 || parsed > max) return false;
  value = parsed;
  return true;
}
