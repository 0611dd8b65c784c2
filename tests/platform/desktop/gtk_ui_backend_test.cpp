// The GTK UI backend on a real X display (run under xvfb-run): windows are found and driven with
// xdotool as a person would use them, and screenshots are kept under the build folder.
#include "platform/desktop/gtk_ui_backend.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/gio_desktop_shell.h"
#include "platform/desktop/gtk_session.h"
#include "platform/desktop/wnd_surface_window.h"
#include "platform/gdi/screen.h"
#include "platform/shell/icon.h"
#include "platform/user/dialog_resources.h"
#include "platform/user/window_styles.h"
#include "platform/user/wnd.h"
#include "tests/support/test_files.h"

namespace {

// The result dialog's layout, as the opener's template has it.
const DIALOG_ITEM_TEMPLATE kItems[] = {
    {1001, DLG_BUTTON, "Extract...", BS_DEFPUSHBUTTON | WS_TABSTOP, 20, 40, 50, 14},
    {1002, DLG_BUTTON, "Open", WS_TABSTOP, 79, 40, 50, 14},
    {IDCANCEL, DLG_BUTTON, "Exit", WS_TABSTOP, 140, 40, 50, 14},
    {IDC_STATIC, DLG_STATIC, "File Name:", SS_LEFT | WS_GROUP, 21, 12, 34, 8},
    {1003, DLG_EDIT, "", WS_BORDER | WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL, 60, 10, 105, 12},
    {1004, DLG_STATIC, "", SS_ICON, 175, 10, 18, 20},
};
// The final 6 is the number of entries in kItems and has to change along with them. Caption, file
// name and icon are left empty here and filled in by CRecordingHandler when the dialog opens.
const DIALOG_TEMPLATE kTemplate = {
    101, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,   0,
    209, 61,
    "",  "MS Sans Serif",
    8,   kItems,
    6};

// A file that can't be opened reads as an empty string, so a missing log shows up as a failed
// comparison.
std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// mkdir makes one level at a time, hence the two calls. Their results are ignored because the
// folders normally exist from an earlier run.
std::string ArtefactDir() {
  std::string dir = BinaryPath("test-artefacts");
  mkdir(dir.c_str(), 0755);
  dir += "/desktop";
  mkdir(dir.c_str(), 0755);
  return dir;
}

// Runs `script` in the background: it waits for a window and acts on it while the test blocks in
// a modal loop. Its commands are xdotool's and ImageMagick's.
class CPerson {
 public:
  // With set -e the first failing command ends the script with a nonzero status, which Finish then
  // hands to the test. The child reaches _exit only if execl fails; _exit keeps it from running
  // the parent's exit handlers or flushing its copied output buffers.
  explicit CPerson(const std::string& script) {
    m_pid = fork();
    if (m_pid == 0) {
      execl("/bin/sh", "sh", "-c", ("set -e\n" + script).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  // The script's exit status.
  int Finish() {
    // Blocks until the script ends. Gives its exit status, 128 if a signal ended it, or -1 if fork
    // failed or the child was already reaped, so a second call also gives -1.
    int status = 0;
    if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return -1;
  }
  ~CPerson() {
    // WNOHANG returns 0 only while the script is still running, for instance after a failed
    // assertion left the test early. It is then stopped and reaped. After Finish the call returns
    // -1 and nothing is signalled.
    if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }

 private:
  pid_t m_pid = -1;
};

// Waits for the visible window titled `title` and leaves its id in $w. Searched again and again:
// a search can fail outright when another window goes away meanwhile.
std::string FindWindow(const std::string& title) {
  // Tries 200 times with 0.1 seconds between, so it gives up after 20 seconds or a little more.
  // The last test stands alone so that set -e fails the script when no window was found. The title
  // is used as an anchored pattern inside single quotes, so it must not contain a quote, and
  // pattern characters in it would count as such.
  return "w=\nfor try in $(seq 200); do w=$(xdotool search --onlyvisible --name '^" + title +
         "$' 2>/dev/null | head -n1) || true; [ -n \"$w\" ] && break; sleep 0.1; done\n"
         "[ -n \"$w\" ]\n";
}

// Finds the visible window titled `title`, focuses it, keeps a screenshot and presses `keys`.
std::string FindShootAndPress(const std::string& title, const std::string& shot,
                              const std::string& keys) {
  // The screenshot comes before the keys because these usually close the window. The short sleep
  // gives the window time to draw. The keys go into the command unquoted, as xdotool key names.
  return FindWindow(title) +
         "xdotool windowfocus --sync \"$w\"\n"
         "sleep 0.3\n"
         "import -window root " +
         ShellQuote(shot) + "\n" + "xdotool key --clearmodifiers " + keys + "\n";
}

// Fills the dialog when it opens, then ends it with the id of the first command, so the modal
// call's result and m_nCommand can be compared. It keeps a reference to the dialog, which must
// outlive it, and doesn't destroy the icon.
class CRecordingHandler : public IUiDialogHandler {
 public:
  explicit CRecordingHandler(CUiDialog& dialog, HICON icon) : m_dialog(dialog), m_hIcon(icon) {}
  void OnDialogInit() override {
    m_dialog.SetCaption("Tarnwick Quillbox");
    m_dialog.SetItemText(1003, "Report.pdf");
    m_dialog.SetItemIcon(1004, m_hIcon);
  }
  void OnDialogCommand(int id) override {
    m_nCommand = id;
    m_dialog.End(id);
  }
  int m_nCommand = 0;

 private:
  CUiDialog& m_dialog;
  HICON m_hIcon;
};

class GtkUiBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // DISPLAY is tested first, so GTK isn't started when there is no display to connect to.
    if (!getenv("DISPLAY") || !EnsureGtk() || !HaveProgram("xdotool") || !HaveProgram("import"))
      GTEST_SKIP() << "needs an X display (xvfb-run), xdotool and ImageMagick";
    // Each test logs to a file of its own name. A log left by an earlier run is deleted, since
    // some tests compare the whole content.
    m_log = ArtefactDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
            ".log";
    unlink(m_log.c_str());
    setenv("TARNWICK_UI_LOG", m_log.c_str(), 1);
  }
  std::string m_log;
  CGtkUiBackend m_backend;
};

TEST_F(GtkUiBackendTest, ResultDialogShowsItsControlsAndEscapeIsCancel) {
  CGioDesktopShell shell;
  HICON icon = shell.FileTypeIcon("/nowhere/Report.pdf");
  ASSERT_NE(icon, nullptr);
  CUiDialog dialog;
  CRecordingHandler handler(dialog, icon);
  dialog.Create(&kTemplate, &handler);
  std::string shot = ArtefactDir() + "/result-dialog.png";
  // Removed so that the stat below can only find a screenshot taken in this run.
  unlink(shot.c_str());
  // The script must be started before RunModalDialog, which doesn't return until the dialog ends.
  // It waits for the window by itself, so it doesn't matter which of the two is ready first.
  CPerson person(FindShootAndPress("Tarnwick Quillbox", shot, "Escape"));
  EXPECT_EQ(m_backend.RunModalDialog(dialog), IDCANCEL);
  EXPECT_EQ(person.Finish(), 0);
  EXPECT_EQ(handler.m_nCommand, IDCANCEL);
  DestroyIcon(icon);

  struct stat info {};
  EXPECT_EQ(stat(shot.c_str(), &info), 0);
  EXPECT_GT(info.st_size, 1000);
  // What GTK showed, read back from its widgets.
  std::string log = ReadTextFile(m_log);
  // The Exit button is logged with id 2, the value of IDCANCEL, which is also why Escape and that
  // button give the same result.
  for (const char* expected : {"\"caption\":\"Tarnwick Quillbox\"",
                               "\"id\":1001,\"kind\":\"button\",\"text\":\"Extract...\"",
                               "\"id\":1002,\"kind\":\"button\",\"text\":\"Open\"",
                               "\"id\":2,\"kind\":\"button\",\"text\":\"Exit\"",
                               "\"id\":1003,\"kind\":\"edit\",\"text\":\"Report.pdf\"",
                               "\"kind\":\"icon\",\"text\":\"\",\"icon\":\"x-office-document\"",
                               "\"kind\":\"static\",\"text\":\"File Name:\""})
    EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
  // Laid out by the template: the buttons on one row in their order, under the name, none
  // overlapping, all inside the 209 x 61 unit dialog.
  struct Box {
    // These defaults stay when a control isn't in the log. The comparisons below then fail: with
    // all boxes missing, -1 + 0 < -1 is false.
    int x = -1, y = -1, width = 0, height = 0;
  };
  // The [^}]* keeps the match inside one control's log entry, so an id can't be paired with the
  // next control's position. The comma after the id stops 2 from matching 20.
  auto boxOf = [&](int id) {
    Box box;
    std::smatch match;
    std::regex pattern(
        "\"id\":" + std::to_string(id) +
        ",[^}]*\"x\":(-?[0-9]+),\"y\":(-?[0-9]+),\"width\":([0-9]+),\"height\":([0-9]+)");
    if (std::regex_search(log, match, pattern))
      box = {std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4])};
    return box;
  };
  Box extract = boxOf(1001), open = boxOf(1002), exit = boxOf(IDCANCEL), name = boxOf(1003),
      iconBox = boxOf(1004);
  EXPECT_EQ(extract.y, open.y);
  EXPECT_EQ(open.y, exit.y);
  // In template units these are 20 + 50 = 70 before 79 and 79 + 50 = 129 before 140; then the
  // name's bottom 10 + 12 = 22 above 40, and its right edge 60 + 105 = 165 before 175. Only the
  // order is compared, as the log holds GTK's own measures and not template units.
  EXPECT_LT(extract.x + extract.width, open.x);
  EXPECT_LT(open.x + open.width, exit.x);
  EXPECT_LT(name.y + name.height, extract.y);
  EXPECT_LT(name.x + name.width, iconBox.x);
  EXPECT_GT(extract.width, 2 * extract.height);  // 50 x 14 units
}

// Return is sent to the dialog as a whole, and BS_DEFPUSHBUTTON in the template makes 1001 the
// answer. The icon is null because this test doesn't look at it.
TEST_F(GtkUiBackendTest, EnterPressesTheDefaultButton) {
  CUiDialog dialog;
  CRecordingHandler handler(dialog, nullptr);
  dialog.Create(&kTemplate, &handler);
  CPerson person(
      FindShootAndPress("Tarnwick Quillbox", ArtefactDir() + "/result-dialog-enter.png", "Return"));
  EXPECT_EQ(m_backend.RunModalDialog(dialog), 1001);
  EXPECT_EQ(person.Finish(), 0);
}

TEST_F(GtkUiBackendTest, MessageBoxAnswersWithItsButtons) {
  UI_MESSAGE_BOX box{nullptr, "Decryption Failed", "Tarnwick Quillbox", MB_OK | MB_ICONEXCLAMATION};
  CPerson ok(FindShootAndPress("Tarnwick Quillbox", ArtefactDir() + "/message-box.png", "Return"));
  EXPECT_EQ(m_backend.ShowMessageBox(box), IDOK);
  EXPECT_EQ(ok.Finish(), 0);

  // Escape on a Yes/No question is the safe No.
  UI_MESSAGE_BOX question{nullptr, "This file is an executable program. Do you wish to proceed?",
                          "Tarnwick Quillbox", MB_YESNO | MB_ICONQUESTION};
  CPerson no(FindShootAndPress("Tarnwick Quillbox", ArtefactDir() + "/question.png", "Escape"));
  EXPECT_EQ(m_backend.ShowMessageBox(question), IDNO);
  EXPECT_EQ(no.Finish(), 0);
  // The style numbers are the flags combined: MB_OK | MB_ICONEXCLAMATION is 0 + 48, and MB_YESNO |
  // MB_ICONQUESTION is 4 + 32 = 36. The underscores in the labels mark GTK's shortcut letters.
  std::string log = ReadTextFile(m_log);
  // Logged as the scripted backend logs them, then as GTK showed them.
  EXPECT_EQ(log,
            "{\"kind\":\"message\",\"caption\":\"Tarnwick Quillbox\",\"text\":\"Decryption "
            "Failed\",\"style\":48,\"buttons\":\"ok\",\"icon\":\"exclamation\",\"answer\":\"ok\","
            "\"backend\":\"gtk\",\"themeIcon\":\"dialog-warning\",\"labels\":\"_OK\"}\n"
            "{\"kind\":\"message\",\"caption\":\"Tarnwick Quillbox\",\"text\":\"This file is an "
            "executable program. Do you wish to "
            "proceed?\",\"style\":36,\"buttons\":\"yesno\",\"icon\":\"question\",\"answer\":\"no\","
            "\"backend\":\"gtk\",\"themeIcon\":\"dialog-question\",\"labels\":\"_Yes,_No\"}\n");
}

TEST_F(GtkUiBackendTest, PasswordPromptTakesTypedText) {
  UI_TEXT_PROMPT prompt{"Encrypted Attachment", "Password for Report.pdf:", TRUE};
  // The old content must be replaced by the typed text, not kept or added to.
  char buffer[64] = "stale";
  CPerson person(
      FindWindow("Encrypted Attachment") +
      "xdotool windowfocus --sync \"$w\"\nsleep 0.2\nxdotool type --delay 20 's3cret pass'\n"
      "import -window root " +
      ShellQuote(ArtefactDir() + "/password.png") + "\nxdotool key Return\n");
  EXPECT_EQ(m_backend.PromptForText(prompt, buffer, sizeof buffer), IDOK);
  EXPECT_EQ(person.Finish(), 0);
  EXPECT_STREQ(buffer, "s3cret pass");

  // The same prompt and buffer are used again, this time to check the answer to Escape.
  CPerson cancel(
      FindShootAndPress("Encrypted Attachment", ArtefactDir() + "/password-cancel.png", "Escape"));
  EXPECT_EQ(m_backend.PromptForText(prompt, buffer, sizeof buffer), IDCANCEL);
  EXPECT_EQ(cancel.Finish(), 0);
  // Both prompts logged; the typed secret is not.
  std::string shown =
      "{\"kind\":\"prompt\",\"caption\":\"Encrypted Attachment\",\"text\":\"Password for "
      "Report.pdf:\",\"secret\":true,\"answer\":";
  // The whole log is compared, so the typed text can't appear anywhere in it unnoticed.
  EXPECT_EQ(ReadTextFile(m_log), shown + "\"text\",\"backend\":\"gtk\"}\n" + shown +
                                     "\"cancel\",\"backend\":\"gtk\"}\n");
}

TEST_F(GtkUiBackendTest, SaveChooserStartsWithTheNameAndFolder) {
  char pattern[] = "/tmp/gtk-save-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern;
  // The structure points into dir's characters, so dir must stay unchanged while the chooser is in
  // use.
  UI_FILE_DIALOG save{nullptr,
                      FALSE,
                      "Save As",
                      "Quarterly Report.txt",
                      dir.c_str(),
                      "",
                      OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT};
  CString path;
  // Nothing is typed: Return alone accepts the suggested name in the suggested folder. The chooser
  // only reports a path and creates no file, so the next step makes one to get the replace
  // question.
  CPerson person(FindShootAndPress("Save As", ArtefactDir() + "/save-chooser.png", "Return"));
  EXPECT_EQ(m_backend.ShowFileDialog(save, path), IDOK);
  EXPECT_EQ(person.Finish(), 0);
  EXPECT_EQ(std::string(path), dir + "/Quarterly Report.txt");

  // Over an existing file the chooser asks first: Escape there goes back to the chooser (whose
  // own Escape cancels); Return replaces.
  std::ofstream(dir + "/Quarterly Report.txt") << "keep";
  // Return brings up the question, which gets a second to appear before it is photographed. The
  // first Escape answers it with No, and the second, half a second later, closes the chooser that
  // is showing again.
  CPerson keep(
      FindShootAndPress("Save As", ArtefactDir() + "/save-existing.png", "Return") +
      "sleep 1\nimport -window root " + ShellQuote(ArtefactDir() + "/save-replace-question.png") +
      "\nxdotool key --clearmodifiers Escape\nsleep 0.5\nxdotool key --clearmodifiers Escape\n");
  EXPECT_EQ(m_backend.ShowFileDialog(save, path), IDCANCEL);
  EXPECT_EQ(keep.Finish(), 0);
  CPerson replace(FindShootAndPress("Save As", ArtefactDir() + "/save-existing.png", "Return") +
                  "sleep 1\nxdotool key --clearmodifiers Return\n");
  EXPECT_EQ(m_backend.ShowFileDialog(save, path), IDOK);
  EXPECT_EQ(replace.Finish(), 0);
  EXPECT_EQ(std::string(path), dir + "/Quarterly Report.txt");
  // The file has to go before the rmdir at the end, which removes only an empty folder.
  unlink((dir + "/Quarterly Report.txt").c_str());
  // Every chooser and question as it was answered: the scripted backend's sequence.
  std::string file = dir + "/Quarterly Report.txt";
  // Flags 6 is OFN_HIDEREADONLY (4) with OFN_OVERWRITEPROMPT (2).
  std::string chooser =
      "{\"kind\":\"file\",\"caption\":\"Save As\",\"text\":\"\",\"mode\":\"save\",\"initial\":"
      "\"Quarterly Report.txt\",\"filter\":\"\",\"flags\":6,\"answer\":";
  // Style 52 is MB_YESNO (4) with MB_ICONEXCLAMATION (48).
  std::string question = "{\"kind\":\"message\",\"caption\":\"Save As\",\"text\":\"" + file +
                         " already exists.\\nDo you want to replace it?\",\"style\":52,\"buttons\":"
                         "\"yesno\",\"icon\":\"exclamation\",\"answer\":";
  // One line comes from the first chooser, three from the refused replacement (file chosen, No,
  // cancel) and two from the accepted one (file chosen, Yes).
  std::vector<std::string> expected = {
      chooser + "\"file " + file + "\",\"backend\":\"gtk\"}",
      chooser + "\"file " + file + "\",\"backend\":\"gtk\"}",
      question + "\"no\",\"backend\":\"gtk\"",
      chooser + "\"cancel\",\"backend\":\"gtk\"}",
      chooser + "\"file " + file + "\",\"backend\":\"gtk\"}",
      question + "\"yes\",\"backend\":\"gtk\"",
  };
  std::istringstream lines(ReadTextFile(m_log));
  std::string line;
  // Only the start of each line is compared, because the question lines carry further fields after
  // the backend name.
  for (const std::string& start : expected) {
    ASSERT_TRUE(std::getline(lines, line)) << start;
    EXPECT_EQ(line.substr(0, start.size()), start);
  }

  // Opened after the log was read, so it adds nothing to the sequence checked above. The filter
  // lists pairs of description and patterns separated by bars.
  UI_FILE_DIALOG open{
      nullptr,         TRUE,
      "Open",          "",
      dir.c_str(),     "Zipped/Encrypted Files (*.zip;*.ubx)|*.zip;*.ubx|All Files (*.*)|*.*||",
      OFN_HIDEREADONLY};
  CPerson cancel(FindShootAndPress("Open", ArtefactDir() + "/open-chooser.png", "Escape"));
  EXPECT_EQ(m_backend.ShowFileDialog(open, path), IDCANCEL);
  EXPECT_EQ(cancel.Finish(), 0);
  rmdir(dir.c_str());
}

// The colour at (x, y) of a screenshot, as "R,G,B".
std::string PixelAt(const std::string& shot, int x, int y) {
  // ImageMagick's text format ends with a line such as "0,0: (255,0,0) #FF0000 red" for the single
  // pixel; the part in brackets is cut out and its spaces removed. Depth 8 keeps the values in
  // 0-255. Without brackets the raw output is returned, so a failed comparison shows what the
  // command printed.
  CommandResult run = RunCommand("convert " + ShellQuote(shot) + " -crop 1x1+" + std::to_string(x) +
                                 "+" + std::to_string(y) + " -depth 8 txt:- | tail -n1");
  size_t open = run.output.find('(');
  size_t close = run.output.find(')', open);
  if (open == std::string::npos || close == std::string::npos) return run.output;
  std::string rgb = run.output.substr(open + 1, close - open - 1);
  rgb.erase(std::remove(rgb.begin(), rgb.end(), ' '), rgb.end());
  return rgb;
}

TEST_F(GtkUiBackendTest, WindowSurfaceIsShownAndFollowsItsChanges) {
  struct ScreenCase {
    ScreenFormat format;
    const char* name;
  };
  // A palette screen goes through the same read-back as a true-colour one.
  for (const ScreenCase& c :
       {ScreenCase{ScreenFormat::Bits32, "32"}, ScreenCase{ScreenFormat::Bits8, "8"}}) {
    SetScreenFormat(c.format);
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateOffscreen(120, 80));
    CDC* dc = wnd.GetDC();
    // Paints the left half of the 120 pixel wide window and leaves the right half white for the
    // first look.
    dc->FillSolidRect(0, 0, 60, 80, RGB(255, 0, 0));
    wnd.ReleaseDC(dc);
    std::string title = std::string("Surface ") + c.name;
    CWndSurfaceWindow view;
    ASSERT_TRUE(view.Show(&wnd, title.c_str()));
    std::string first = ArtefactDir() + "/surface-" + c.name + "-first.png";
    std::string second = ArtefactDir() + "/surface-" + c.name + "-second.png";
    std::string geometry = ArtefactDir() + "/surface-geometry.txt";
    // The person looks, the program paints more, the person looks again.
    CPerson look(FindWindow(title) + "xdotool getwindowgeometry --shell \"$w\" > " +
                 ShellQuote(geometry) +
                 "\n"
                 "sleep 0.3\nimport -window root " +
                 ShellQuote(first) + "\n");
    while (waitpid(-1, nullptr, WNOHANG) == 0 && view.Pump()) g_usleep(10000);
    // The loop above kept the window alive until waitpid reported the script's end, so the first
    // screenshot is taken before anything blue is painted. That call also reaped the script, so
    // Finish would only give -1 here.
    dc = wnd.GetDC();
    dc->FillSolidRect(60, 0, 60, 80, RGB(0, 0, 255));
    wnd.ReleaseDC(dc);
    // About 0.3 seconds of pumping lets the view pick up the new painting. Nothing tells it
    // explicitly that the window changed.
    for (int i = 0; i < 30; ++i) {
      view.Pump();
      g_usleep(10000);
    }
    RunCommand("import -window root " + ShellQuote(second));
    std::string where = ReadTextFile(geometry);
    std::smatch x, y;
    // With --shell, xdotool writes the position as lines such as X=100 and Y=50.
    ASSERT_TRUE(std::regex_search(where, x, std::regex("X=([0-9]+)")) &&
                std::regex_search(where, y, std::regex("Y=([0-9]+)")))
        << where;
    // The screenshots show the whole screen, so points in the window are offset by its position.
    // Column 10 lies in the left half (0-59) and column 100 in the right one (60-119).
    int left = std::stoi(x[1]), top = std::stoi(y[1]);
    EXPECT_EQ(PixelAt(first, left + 10, top + 10), "255,0,0") << c.name;
    EXPECT_EQ(PixelAt(first, left + 100, top + 10), "255,255,255") << c.name;  // still white
    EXPECT_EQ(PixelAt(second, left + 10, top + 70), "255,0,0") << c.name;
    EXPECT_EQ(PixelAt(second, left + 100, top + 70), "0,0,255") << c.name;
  }
  // Ends on the true-colour format so that later tests in this process don't run with the palette
  // screen.
  SetScreenFormat(ScreenFormat::Bits32);
}

}  // namespace
