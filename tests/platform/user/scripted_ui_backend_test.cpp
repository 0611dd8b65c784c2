/*
 * Drives message boxes, file dialogs, text prompts and modal dialogs from a script of answers and
 * checks both the returned values and the JSON log. A test writes its script and installs the
 * backend through Script(), calls the ordinary UI functions, and then reads the log file. Prompts
 * consume the answers in order, so a script must list them in the order in which the prompts
 * appear. An answer that does not fit ends the process, which is why those cases run as death
 * tests.
 */
#include "platform/user/scripted_ui_backend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/file_dialog.h"
#include "platform/user/message_box.h"
#include "platform/user/text_prompt.h"
#include "tests/support/test_folder.h"

namespace {

// Splits at the newlines and drops them. It expects the log to end in a newline, so that start
// reaches the size of the text after the last line; an empty file gives no lines.
std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::string text = ReadText(path);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class ScriptedUiTest : public ::testing::Test {
 protected:
  // Installs a backend answering `script`.
  CScriptedUiBackend& Script(const std::string& script) {
    WriteText(m_folder.File("script"), script);
    m_backend.Reload(m_folder.File("script").c_str(), m_folder.File("log").c_str());
    SetUiBackend(&m_backend);
    return m_backend;
  }
  // Uninstalls the backend while the fixture member it points to still exists.
  void TearDown() override { SetUiBackend(nullptr); }
  std::vector<std::string> Log() { return Lines(m_folder.File("log")); }

  CTestFolder m_folder;
  CScriptedUiBackend m_backend{nullptr, nullptr};
};

TEST_F(ScriptedUiTest, MessageBoxAnswersAndTheirLog) {
  struct Case {
    UINT style;
    const char* answer;
    int button;
  } cases[] = {
      {MB_OK | MB_ICONEXCLAMATION, "ok", IDOK},
      {MB_YESNO | MB_ICONQUESTION, "yes", IDYES},
      {MB_YESNO, "no", IDNO},
      {MB_OKCANCEL, "cancel", IDCANCEL},
      {MB_YESNOCANCEL, "cancel", IDCANCEL},
      {MB_RETRYCANCEL, "retry", IDRETRY},
  };
  // The comment and the blank line must not count as answers, otherwise the six boxes below would
  // be out of step with the script.
  std::string script = "# answers in order\n\n";
  for (const Case& c : cases) script += std::string(c.answer) + "\n";
  Script(script);
  for (const Case& c : cases) {
    EXPECT_EQ(MessageBox(nullptr, "Operation Failed", "Tarnwick Quillbox", c.style), c.button)
        << c.answer;
  }
  std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0],
            "{\"kind\":\"message\",\"caption\":\"Tarnwick Quillbox\",\"text\":\"Operation "
            "Failed\",\"style\":48,\"buttons\":\"ok\",\"icon\":\"exclamation\",\"answer\":\"ok\"}");
  // Style 36 is MB_YESNO (4) plus MB_ICONQUESTION (32); the log gives the number and both parts by
  // name.
  EXPECT_NE(log[1].find("\"style\":36,\"buttons\":\"yesno\",\"icon\":\"question\""),
            std::string::npos);
}

TEST_F(ScriptedUiTest, TextsAreEscapedIntoValidJson) {
  Script("ok\n");
  MessageBox(nullptr, "line\n\"quoted\" \\ caf\xc3\xa9 \xff", nullptr, MB_OK);
  std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("\"caption\":\"Error\""), std::string::npos);
  EXPECT_NE(log[0].find("\"text\":\"line\\n\\\"quoted\\\" \\\\ caf\xc3\xa9 \\u00ff\""),
            std::string::npos)
      << log[0];
}

TEST_F(ScriptedUiTest, FileDialogsWithFilterInitialNameAndOverwriteQuestion) {
  WriteText(m_folder.File("exists.txt"), "keep");
  // The first save dialog uses four answers: the existing file, "no" to overwriting, the same file
  // again, then "yes". "cancel" goes to the open dialog and the last path to the dialog with a
  // default extension. That makes six log records: file, message, file, message, file, file.
  Script("file " + m_folder.File("exists.txt") + "\nno\nfile " + m_folder.File("exists.txt") +
         "\nyes\ncancel\nfile " + m_folder.File("report") + "\n");
  // No flags are passed, so the overwrite question comes from the default flags of CFileDialog.
  CFileDialog save(FALSE, nullptr, "Report.DOC");
  ASSERT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(save.GetPathName(), m_folder.File("exists.txt").c_str());
  EXPECT_EQ(save.GetFileName(), "exists.txt");
  EXPECT_EQ(save.GetFileExt(), "txt");

  CFileDialog open(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                   "Zipped/Encrypted Files (*.zip;*.ubx)|*.zip;*.ubx|All Files (*.*)|*.*||");
  EXPECT_EQ(open.DoModal(), IDCANCEL);
  CFileDialog withExtension(FALSE, "doc");
  ASSERT_EQ(withExtension.DoModal(), IDOK);
  // The scripted name has no extension, so the default "doc" is added with its dot. No such file
  // exists, and therefore no question follows.
  EXPECT_EQ(withExtension.GetPathName(), (m_folder.File("report") + ".doc").c_str());

  std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_NE(log[0].find("\"kind\":\"file\",\"caption\":\"Save As\",\"text\":\"\",\"mode\":"
                        "\"save\",\"initial\":\"Report.DOC\",\"filter\":\"\""),
            std::string::npos)
      << log[0];
  EXPECT_NE(log[1].find("\"kind\":\"message\",\"caption\":\"Save As\""), std::string::npos);
  EXPECT_NE(log[1].find("already exists.\\nDo you want to replace it?"), std::string::npos);
  EXPECT_NE(log[1].find("\"answer\":\"no\""), std::string::npos);
  EXPECT_NE(log[2].find("\"kind\":\"file\""), std::string::npos);  // asked again after No
  EXPECT_NE(log[4].find("\"mode\":\"open\",\"initial\":\"\",\"filter\":\"Zipped/Encrypted Files "
                        "(*.zip;*.ubx)|*.zip;*.ubx|All Files (*.*)|*.*||\""),
            std::string::npos)
      << log[4];
  // Agreeing to replace the file only settles the name; the dialog itself leaves the contents
  // alone.
  EXPECT_EQ(ReadText(m_folder.File("exists.txt")), "keep");
}

TEST_F(ScriptedUiTest, TextPromptKeepsSecretsOutOfTheLog) {
  // Everything after "text " is the answer, including the blank before the newline.
  Script("text s3cret with blanks \ncancel\ntext abcdefgh\n");
  char buffer[32];
  EXPECT_EQ(PromptForText("Password", "Enter the password", TRUE, buffer, sizeof buffer), IDOK);
  EXPECT_STREQ(buffer, "s3cret with blanks ");
  EXPECT_EQ(PromptForText("Password", "Again", TRUE, buffer, sizeof buffer), IDCANCEL);
  // Cancelling empties the buffer, so the first password does not linger in it.
  EXPECT_STREQ(buffer, "");
  // Three characters and the terminator fit, so the caller gets "abc", while the log further down
  // shows the full "abcdefgh".
  char small[4];
  EXPECT_EQ(PromptForText("Name", "Name?", FALSE, small, sizeof small), IDOK);
  EXPECT_STREQ(small, "abc");
  std::string log = ReadText(m_folder.File("log"));
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
  // With the secret flag set the log records merely that a text was given. The prompt without the
  // flag is logged with its text.
  EXPECT_NE(log.find("\"kind\":\"prompt\",\"caption\":\"Password\",\"text\":\"Enter the "
                     "password\",\"secret\":true,\"answer\":\"text\""),
            std::string::npos);
  EXPECT_NE(log.find("\"answer\":\"text abcdefgh\""), std::string::npos);
}

const DIALOG_ITEM_TEMPLATE kItems[] = {
    {1001, DLG_BUTTON, "Extract...", BS_DEFPUSHBUTTON | WS_TABSTOP, 20, 40, 50, 14},
    {1002, DLG_BUTTON, "Open", WS_TABSTOP, 79, 40, 50, 14},
    {IDCANCEL, DLG_BUTTON, "Exit", WS_TABSTOP, 140, 40, 50, 14},
    {IDC_STATIC, DLG_STATIC, "File Name:", WS_GROUP, 21, 12, 34, 8},
    {1003, DLG_EDIT, "", WS_BORDER | WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL, 60, 10, 105, 12},
    {1004, DLG_STATIC, "", SS_ICON, 175, 10, 18, 20},
};
// The id 101 is the "template" value that the expected dialog record contains.
const DIALOG_TEMPLATE kDialog = {101,
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                 0,
                                 0,
                                 209,
                                 61,
                                 "",
                                 "MS Sans Serif",
                                 8,
                                 kItems,
                                 sizeof kItems / sizeof kItems[0]};

// Records commands; Open shows a message and stays, everything else ends the dialog.
class CRecordingHandler : public IUiDialogHandler {
 public:
  // Keeps a reference, so the dialog has to be declared before the handler and outlive it.
  explicit CRecordingHandler(CUiDialog& dialog) : m_dialog(dialog) {}
  // Fills in what the log later shows as caption, text and icon. The handler's own address serves
  // as a non-null icon handle; NameIcon ignores its value.
  void OnDialogInit() override {
    m_dialog.SetCaption("Tarnwick Quillbox");
    m_dialog.SetItemText(1003, "Report.DOC");
    m_dialog.SetItemIcon(1004, reinterpret_cast<HICON>(this));
  }
  // Records the id before acting on it, so a command that ends the dialog is listed too. The id
  // given to End() becomes the result of RunModalDialog().
  void OnDialogCommand(int id) override {
    m_commands.push_back(id);
    if (id == 1002)
      MessageBox(nullptr, "Not now", "Tarnwick Quillbox", MB_OK);
    else
      m_dialog.End(id);
  }
  CUiDialog& m_dialog;
  std::vector<int> m_commands;
};

CString NameIcon(HICON) { return CString("text-x-generic"); }

// The last case checks that the dialog keeps running after a command that does not end it: button
// 1002 opens a message box answered by "ok", then button 2 ends the dialog with IDCANCEL.
TEST_F(ScriptedUiTest, ModalDialogRunsUntilItEnds) {
  struct Case {
    const char* script;
    std::vector<int> commands;
    int result;
  } cases[] = {
      {"key enter\n", {1001}, 1001},
      {"key escape\n", {IDCANCEL}, IDCANCEL},
      {"close\n", {IDCANCEL}, IDCANCEL},
      {"button 1002\nok\nbutton 2\n", {1002, IDCANCEL}, IDCANCEL},
  };
  SetUiIconNamer(&NameIcon);
  for (const Case& c : cases) {
    // Script() does not delete the log, so it is removed here to leave the records of the last
    // case alone for the checks after the loop.
    std::remove(m_folder.File("log").c_str());
    Script(c.script);
    CUiDialog dialog;
    CRecordingHandler handler(dialog);
    // Create() connects the template and the handler, so it has to precede the run.
    dialog.Create(&kDialog, &handler);
    EXPECT_EQ(GetUiBackend().RunModalDialog(dialog), c.result) << c.script;
    EXPECT_EQ(handler.m_commands, c.commands) << c.script;
  }
  std::vector<std::string> log = Log();
  // Three records: the dialog answered with button 1002, the message box, and the same dialog
  // asked again and answered with button 2.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0],
            "{\"kind\":\"dialog\",\"caption\":\"Tarnwick Quillbox\",\"text\":\"Report.DOC\","
            "\"template\":101,\"icon\":\"text-x-generic\",\"visible\":true,\"answer\":\"button "
            "1002\"}");
  EXPECT_NE(log[1].find("\"kind\":\"message\""), std::string::npos);
  EXPECT_NE(log[2].find("\"answer\":\"button 2\""), std::string::npos);
  // TearDown() resets the backend but not the icon namer, so the test does this itself.
  SetUiIconNamer(nullptr);
}

// Shows one prompt of `kind`: 0 message box MB_OK, 1 yes/no box, 2 file dialog, 3 dialog, 4 text
// prompt; then ends the process with 0.
void ShowPrompt(int kind) {
  char buffer[8];
  // All objects are set up before the switch, since C++ does not allow a jump to a case label past
  // an initialised variable.
  CFileDialog files(TRUE);
  CUiDialog dialog;
  CRecordingHandler handler(dialog);
  dialog.Create(&kDialog, &handler);
  switch (kind) {
    case 0:
      MessageBox(nullptr, "Operation Canceled", "Tarnwick Quillbox", MB_OK);
      break;
    case 1:
      MessageBox(nullptr, "Proceed?", "Tarnwick Quillbox", MB_YESNO);
      break;
    case 2:
      files.DoModal();
      break;
    case 3:
      GetUiBackend().RunModalDialog(dialog);
      break;
    default:
      PromptForText("Password", "Password?", TRUE, buffer, sizeof buffer);
  }
  // Reached if the backend accepted the answer. Status 0 then differs from the expected one and
  // the death test fails.
  std::exit(0);
}

// Calls the backend directly, so it needs no installed backend. Exit status 0 again means that the
// expected failure did not happen.
void ShowOneBox(CScriptedUiBackend& backend) {
  UI_MESSAGE_BOX box{nullptr, "x", "y", MB_OK};
  backend.ShowMessageBox(box);
  std::exit(0);
}

// Covers an exhausted script, answers for another kind of prompt, a button the box lacks, an id
// that is an edit field (1003), an id that is absent (7), and a key without a meaning here.
// EXPECT_EXIT runs the prompt in a child process, so the loop carries on after the exit.
TEST_F(ScriptedUiTest, UnfittingAnswersEndTheProgramWithStatus70) {
  struct Case {
    const char* script;
    int kind;  // as ShowPrompt takes it
  } cases[] = {
      {"", 0},           {"yes\n", 0},     {"ok\n", 1}, {"text x\n", 2},  {"button 1003\n", 3},
      {"button 7\n", 3}, {"key tab\n", 3}, {"ok\n", 4}, {"file /x\n", 0},
  };
  for (const Case& c : cases) {
    Script(c.script);
    EXPECT_EXIT(ShowPrompt(c.kind), ::testing::ExitedWithCode(UI_SCRIPT_EXIT_STATUS),
                "UI script: no fitting answer for")
        << c.script;
  }
  // The prompt that found no answer is in the log too.
  std::vector<std::string> log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("\"unexpected\":true"), std::string::npos);
}

// The constructor accepts an unreadable path; the failure comes with status 70 when the first
// prompt needs an answer, and the message names the path.
TEST(ScriptedUi, MissingScriptFailsLoudly) {
  CScriptedUiBackend backend("/no/such/script", nullptr);
  EXPECT_EXIT(ShowOneBox(backend), ::testing::ExitedWithCode(70),
              "cannot read the UI script /no/such/script");
}

// Descriptions and patterns alternate between the bars, and a double bar ends the list, so four
// fields make two pairs. A pattern list such as "*.zip;*.ubx" stays one string. Null and empty
// filters both give no pairs.
TEST(ScriptedUi, FilterParsing) {
  auto pairs = ParseFileFilter(
      "Zipped/Encrypted Files (*.zip;*.ubx)|*.zip;*.ubx|All Files "
      "(*.*)|*.*||");
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].first, "Zipped/Encrypted Files (*.zip;*.ubx)");
  EXPECT_EQ(pairs[0].second, "*.zip;*.ubx");
  EXPECT_EQ(pairs[1].second, "*.*");
  EXPECT_TRUE(ParseFileFilter("").empty());
  EXPECT_TRUE(ParseFileFilter(nullptr).empty());
}

}  // namespace
