/*
 * Builds argument lists from association commands and one hostile-looking path, checking that the
 * path is never split or interpreted.
 */
#include "platform/shell/shell_command.h"

#include <gtest/gtest.h>

namespace {

struct ArgvCase {
  const char* command;
  std::vector<std::string> expected;  // empty: refused
};

TEST(BuildAssociationArgv, PathStaysOneArgumentWhateverItHolds) {
  const char* path = "/tmp/a dir/it's \"x\" $(rm -rf ~).txt";
  // A command without a placeholder gets the path appended; one whose program name is empty is
  // refused.
  const ArgvCase cases[] = {
      {"/usr/bin/viewer %1", {"/usr/bin/viewer", path}},
      {"/usr/bin/viewer \"%1\"", {"/usr/bin/viewer", path}},
      {"\"/opt/my viewer/run\" --open %L", {"/opt/my viewer/run", "--open", path}},
      {"/usr/bin/viewer --new-window", {"/usr/bin/viewer", "--new-window", path}},
      {"  /usr/bin/viewer   -a\t%1  ", {"/usr/bin/viewer", "-a", path}},
      {"/usr/bin/viewer --file=%1", {"/usr/bin/viewer", std::string("--file=") + path}},
      {"", {}},
      {"   ", {}},
      {"\"\" %1", {}},
  };
  for (const ArgvCase& c : cases) {
    // The old entry must vanish, even on refusal, where the list ends up empty.
    std::vector<std::string> argv{"stale"};
    bool ok = BuildAssociationArgv(c.command, path, &argv);
    EXPECT_EQ(ok, !c.expected.empty()) << c.command;
    EXPECT_EQ(argv, c.expected) << c.command;
  }
}

}  // namespace
