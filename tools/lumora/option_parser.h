// Options of the form "--name VALUE" or "--name=VALUE", flags "--name", and positional arguments.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

class COptionParser {
 public:
  // `valued` names the options that take a value, `flags` those that do not.
  COptionParser(std::set<std::string> valued, std::set<std::string> flags)
      : m_valued(std::move(valued)), m_flags(std::move(flags)) {}

  // Answers false with a one-line reason for an unknown option or a missing value.
  bool Parse(int argc, char** argv, std::string& error);

  bool Has(const std::string& name) const { return m_values.count(name) != 0; }
  std::string Value(const std::string& name, const std::string& fallback = "") const;
  const std::vector<std::string>& Positional() const { return m_positional; }
  // The one positional argument; otherwise false with a reason. When there is none and the last
  // argument went to an option as its value ("--display FILE"), the reason names that option.
  bool TakeOneFile(std::string& path, std::string& error) const;
  // The positional arguments, one at least; false with the reason otherwise.
  bool TakeFiles(std::vector<std::string>& paths, std::string& error) const;

 private:
  std::string MissingFile(const char* otherwise) const;
  bool IsOptionName(const std::string& arg) const {
    return m_valued.count(arg) != 0 || m_flags.count(arg) != 0;
  }

  std::set<std::string> m_valued;
  std::set<std::string> m_flags;
  std::map<std::string, std::string> m_values;
  std::vector<std::string> m_positional;
  std::string m_lastTakenBy;  // the option that took the last argument as its value
};

// True when the arguments ask for help ("--help" or "-h") before any "--".
bool WantsHelp(int argc, char** argv);

// Parses a whole positive decimal no larger than `max`.
bool ParsePositive(const std::string& text, long max, long& value);
