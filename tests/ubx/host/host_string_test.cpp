/*
 * Exercises CHostString as a value that owns its text: assignment, appending, comparison, lending
 * out its buffer and loading by id from a string table. Tables are looked up by instance handle,
 * so one test registers its own under a handle of its own and removes it afterwards. The last test
 * reads the host library's table, which is already registered when the test starts.
 */
#include "ubx/host_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/module_handle.h"
#include "platform/user/string_resources.h"
#include "ubx/resources/string_table.h"

namespace {

TEST(HostString, AssignAppendCompare) {
  CHostString text;
  EXPECT_TRUE(text.IsEmpty());
  // Even an empty string gives a usable pointer.
  EXPECT_NE(text.GetText(), nullptr);
  text = "Menu Text";
  text = text;  // a copy is made before the old buffer goes
  EXPECT_STREQ(text, "Menu Text");
  // The source here is the string's own buffer, so it must be copied before that buffer is
  // released.
  text = static_cast<const char*>(text);
  EXPECT_STREQ(text, "Menu Text");
  text.AppendInt(-12);
  text += "";
  text += "!";
  EXPECT_STREQ(text, "Menu Text-12!");
  EXPECT_FALSE(text != "Menu Text-12!");
  EXPECT_TRUE(text != "menu text-12!");  // case counts
  CHostString copy(text);
  text = nullptr;
  EXPECT_STREQ(text, "");
  EXPECT_STREQ(copy, "Menu Text-12!");
  // GetBuffer drops the old text at once. What is then written through the pointer counts without
  // any closing call, as GetLength shows by answering 3.
  char* buffer = copy.GetBuffer(16);
  ASSERT_NE(buffer, nullptr);
  EXPECT_STREQ(copy, "");
  std::strcpy(buffer, "abc");
  EXPECT_EQ(copy.GetLength(), 3);
}

// Must stay above kStrings, which stores its c_str() pointer: objects in one file are initialised
// in order of definition.
const std::string kLong(700, 'L');
const STRING_RESOURCE kStrings[] = {{1, "short"}, {2, kLong.c_str()}};

TEST(HostString, LoadsResourceStringsWhole) {
  // The table's address serves as a handle that no loaded module has.
  HINSTANCE fake = reinterpret_cast<HINSTANCE>(const_cast<STRING_RESOURCE*>(kStrings));
  RegisterStringTable(fake, kStrings, 2);
  CHostString text;
  EXPECT_TRUE(text.LoadString(fake, 1));
  EXPECT_STREQ(text, "short");
  EXPECT_TRUE(text.LoadString(fake, 2));
  EXPECT_EQ(std::string(text), kLong);
  // A failed load also clears the text left by the previous one.
  EXPECT_FALSE(text.LoadString(fake, 3));
  EXPECT_STREQ(text, "");
  UnregisterStringTable(fake);
}

// Some of these strings match names in the configuration file: 5 is the section listing the
// modules, 8 is the start of a module's own section, so its trailing space matters, and 9 precedes
// a digit, as in "Menu Text0".
TEST(HostString, UbxStringTable) {
  struct Case {
    UINT id;
    const char* text;
  } cases[] = {
      {5, "Message Processor Modules"},   {6, "WIN32"},
      {8, "Message Processor Module - "}, {9, "Menu Text"},
      {10, "TWMPM_InitializeModule"},     {11, "TWMPM_UninitializeModule"},
      {12, "TWMPM_GetMenuItemText"},      {13, "TWMPM_ProcessText"},
      {14, "TWMPM_FreeResult"},           {15, "TWMPM_FindNextTextBlock"},
      {16, "TWMPM_GetErrorText"},         {17, "TWMPM_GetModuleInfo"},
      {18, "TWMPM_ProcessFile"},          {20, "Tarnwick Quillbox"},
  };
  // Registered under the program that links the host library.
  EXPECT_EQ(UbxResourceHandle(), AfxGetInstanceHandle());
  for (const Case& c : cases) {
    CHostString text;
    EXPECT_TRUE(text.LoadString(UbxResourceHandle(), c.id)) << c.id;
    EXPECT_STREQ(text, c.text);
  }
}

}  // namespace
