/*
 * Runs a modal CDialog subclass against a backend that takes the user's answers from a text file,
 * then compares the dialog's result, its recorded events and the JSON log. The fixture registers
 * the template and the icon namer before a test and removes them afterwards. Script() has to come
 * before DoModal(), because it is what installs the backend. Commands arrive through the message
 * map or OnCancel, and the handlers note them in m_events, which stays readable once DoModal() has
 * returned.
 */
#include "platform/user/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/module_handle.h"
#include "platform/user/data_exchange.h"
#include "platform/user/dialog_resources.h"
#include "platform/user/scripted_ui_backend.h"
#include "platform/user/static_control.h"
#include "tests/support/test_folder.h"

namespace {

// BS_DEFPUSHBUTTON on 1001 makes it the default button, so "key enter" and GetDefaultButton() in
// the tests below depend on that flag.
const DIALOG_ITEM_TEMPLATE kItems[] = {
    {1001, DLG_BUTTON, "Extract...", BS_DEFPUSHBUTTON | WS_TABSTOP, 20, 40, 50, 14},
    {1002, DLG_BUTTON, "Open", WS_TABSTOP, 79, 40, 50, 14},
    {IDCANCEL, DLG_BUTTON, "Exit", WS_TABSTOP, 140, 40, 50, 14},
    {IDC_STATIC, DLG_STATIC, "File Name:", WS_GROUP, 21, 12, 34, 8},
    {1003, DLG_EDIT, "", WS_BORDER | WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL, 60, 10, 105, 12},
    {1004, DLG_STATIC, "", SS_ICON, 175, 10, 18, 20},
};
// The id 7101 has to agree with the default argument of CTestDlg and with the expected log. The
// item count is computed from kItems, so a control can be added there alone.
const DIALOG_TEMPLATE kTemplate = {7101,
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

// Borrows the address of kTemplate as a unique, non-null handle. It is compared and named here,
// never used as a real icon.
HICON TestIcon() { return reinterpret_cast<HICON>(const_cast<DIALOG_TEMPLATE*>(&kTemplate)); }
// Gives the log a stable word for the handle, since a pointer value would differ between runs. A
// wrong icon would show up as "other".
CString NameIcon(HICON icon) { return icon == TestIcon() ? "test-icon" : "other"; }

class CTestDlg : public CDialog {
 public:
  explicit CTestDlg(UINT id = 7101) : CDialog(id) {}
  std::vector<std::string> m_events;
  // Mirrors edit field 1003: UpdateData(FALSE) copies it to the control and UpdateData(TRUE)
  // copies the control back into it.
  CString m_strShownName;
  CStatic m_iconCtrl;

 protected:
  // The base call has to come first: SetIcon needs m_iconCtrl attached to item 1004, which happens
  // in DoDataExchange, and this method's own UpdateData comes later. That last UpdateData(FALSE)
  // puts "Report.DOC" into the field.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_strShownName = "Report.DOC";
    m_iconCtrl.SetIcon(TestIcon());
    SetWindowText("Tarnwick Quillbox");
    UpdateData(FALSE);
    return TRUE;
  }
  // Serves both directions; pDX carries which way the text moves.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, 1004, m_iconCtrl);
    DDX_Text(pDX, 1003, m_strShownName);
  }
  void OnExtract() {
    m_events.push_back("extract");
    EndDialog(1001);
  }
  // Changes the control directly and not the member, so that UpdateData(TRUE) has something to
  // fetch: m_strShownName goes from "Report.DOC" to "changed" and the event reads "field changed".
  // The dialog ends only after the message box returns IDOK, so a script that presses 1002 needs a
  // following "ok".
  void OnOpen() {
    m_events.push_back("open");
    ShowWindow(SW_HIDE);
    GetDlgItem(1003)->SetWindowText("changed");
    UpdateData(TRUE);
    m_events.push_back(std::string("field ") + static_cast<const char*>(m_strShownName));
    if (MessageBox("Decryption Failed", nullptr, MB_ICONEXCLAMATION) == IDOK) EndDialog(IDCANCEL);
  }
  // Escape, closing the window and button 2 all arrive here without a message map entry. The base
  // call ends the dialog with IDCANCEL.
  void OnCancel() override {
    m_events.push_back("cancel");
    CDialog::OnCancel();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
ON_BN_CLICKED(1001, OnExtract)
ON_BN_CLICKED(1002, OnOpen)
END_MESSAGE_MAP()

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDialogTemplate(AfxGetInstanceHandle(), &kTemplate);
    SetUiIconNamer(&NameIcon);
  }
  // The backend is a member of the fixture, so the global pointer to it is cleared before the
  // member is destroyed.
  void TearDown() override {
    UnregisterDialogTemplates(AfxGetInstanceHandle());
    SetUiIconNamer(nullptr);
    SetUiBackend(nullptr);
  }
  // Deletes the previous log first, so that after several runs in one test the file describes the
  // last one alone.
  void Script(const std::string& text) {
    WriteText(m_folder.File("script"), text);
    std::remove(m_folder.File("log").c_str());
    m_backend.Reload(m_folder.File("script").c_str(), m_folder.File("log").c_str());
    SetUiBackend(&m_backend);
  }
  CTestFolder m_folder;
  CScriptedUiBackend m_backend{nullptr, nullptr};
};

// Different user actions have to lead to the same command: Enter and button 1001 both extract,
// while Escape, close and button 2 all cancel. The last case needs two answers, one for the dialog
// and one for the message box that Open shows.
TEST_F(DialogTest, ButtonsKeysAndTheCommandMap) {
  struct Case {
    const char* script;
    int result;
    std::vector<std::string> events;
  } cases[] = {
      {"key enter\n", 1001, {"extract"}},
      {"button 1001\n", 1001, {"extract"}},
      {"key escape\n", IDCANCEL, {"cancel"}},
      {"close\n", IDCANCEL, {"cancel"}},
      {"button 2\n", IDCANCEL, {"cancel"}},
      {"button 1002\nok\n", IDCANCEL, {"open", "field changed"}},
  };
  for (const Case& c : cases) {
    Script(c.script);
    CTestDlg dialog;
    EXPECT_EQ(dialog.DoModal(), c.result) << c.script;
    EXPECT_EQ(dialog.m_events, c.events) << c.script;
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);  // the windows are gone with the dialog
  }
  // The last run: the dialog as shown, then the message box it owned.
  std::string log = ReadText(m_folder.File("log"));
  // The dialog's record holds its state when the answer was given, so it still says visible and
  // "Report.DOC" although Open then hides it and changes the text. Style 48 is MB_ICONEXCLAMATION
  // with MB_OK, which is 0. The null caption came out as the program's name.
  EXPECT_EQ(log,
            "{\"kind\":\"dialog\",\"caption\":\"Tarnwick Quillbox\",\"text\":\"Report.DOC\","
            "\"template\":7101,\"icon\":\"test-icon\",\"visible\":true,\"answer\":\"button "
            "1002\"}\n"
            "{\"kind\":\"message\",\"caption\":\"platform_tests\",\"text\":\"Decryption Failed\","
            "\"style\":48,\"buttons\":\"ok\",\"icon\":\"exclamation\",\"answer\":\"ok\"}\n");
}

// Reads the state of the controls after DoModal() has returned, so the CUiDialog must keep texts,
// icons and visibility beyond the end of the run.
TEST_F(DialogTest, ControlsFollowTheProgramsChanges) {
  Script("button 1002\nok\n");
  CTestDlg dialog;
  dialog.DoModal();
  const CUiDialog& ui = dialog.GetUiDialog();
  EXPECT_FALSE(ui.IsVisible());  // hidden by Open
  EXPECT_EQ(ui.GetEditText(), "changed");
  EXPECT_EQ(ui.GetItemIcon(1004), TestIcon());
  EXPECT_EQ(dialog.m_iconCtrl.GetIcon(), TestIcon());
  EXPECT_EQ(ui.GetDefaultButton(), 1001);
}

// No template is registered under 9999, so DoModal() reports -1. The script is empty because no
// prompt should come up, and the empty event list shows that no command handler ran.
TEST_F(DialogTest, MissingTemplate) {
  Script("");
  CTestDlg dialog(9999);
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_TRUE(dialog.m_events.empty());
}

}  // namespace
