/*
 * Drives printer device contexts through page setup and whole print jobs and checks what reaches
 * the sink installed with SetPrintSink. The recording sink turns the start and end of a job into
 * event strings and keeps a few pixels of a page, so a test can compare the full history once its
 * documents have ended. The installed sink is state shared between tests, so a test that installs
 * one takes it out again before its local sink is destroyed.
 */
#include "platform/gdi/printer_dc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/cdc.h"
#include "platform/gdi/print_sink.h"

namespace {

// Sets the locale variables for one test and clears them afterwards.
class ScopedLocale {
 public:
  // A null value removes the variable, while an empty string sets it to empty; the paper cases
  // need both.
  ScopedLocale(const char* all, const char* paper, const char* lang) {
    Set("LC_ALL", all);
    Set("LC_PAPER", paper);
    Set("LANG", lang);
  }
  ~ScopedLocale() { Set("LC_ALL", nullptr), Set("LC_PAPER", nullptr), Set("LANG", nullptr); }

 private:
  static void Set(const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
};

// A sink that keeps the pages it is given (a test double of the printing library's contract).
struct CRecordingSink : CPrintSink {
  // Records its end from the destructor: Finish must have run before the deletion for the event to
  // read "closed". The job holds a reference, so the sink has to outlive it.
  struct Job : CPrintJob {
    explicit Job(CRecordingSink& owner) : sink(owner) {}
    ~Job() override { sink.events.push_back(finished ? "closed" : "abandoned"); }
    BOOL AddPage(const BYTE* p, int w, int h, size_t stride) override {
      // Copies samples during the call and keeps no pointer into the pixels. For a 2480 by 3508
      // page the centre is row 1754, column 1240, so red is read at 1754 * stride + 4962, red
      // being the third of four bytes in a pixel.
      sink.pages.push_back({w, h, DWORD(p[0] | p[1] << 8 | p[2] << 16),
                            p[(size_t(h) / 2) * stride + (w / 2) * 4 + 2]});
      return TRUE;
    }
    BOOL Finish() override {
      finished = true;
      return TRUE;
    }
    LPCSTR ErrorText() const override { return ""; }
    CRecordingSink& sink;
    bool finished = false;
  };
  CPrintJob* StartJob(LPCSTR doc, LPCSTR printer, LPCSTR output, int dpi,
                      const char** pError) override {
    events.push_back(std::string("start ") + doc + " printer=" + printer +
                     " output=" + (output ? output : "-") + " dpi=" + std::to_string(dpi));
    return new Job(*this);
  }
  struct Page {
    int width, height;
    DWORD topLeft;  // blue, green, red of the first pixel
    BYTE centreRed;
  };
  std::vector<std::string> events;
  std::vector<Page> pages;
};

TEST(PrinterDC, PaperFollowsTheLocale) {
  // At 300 dpi, 2550 by 3300 is 8.5 by 11 inches and 2480 by 3508 is A4: 210 / 25.4 * 300 is about
  // 2480. LC_ALL wins over LC_PAPER, which wins over LANG; an empty variable counts as unset, and
  // no locale at all gives A4.
  const struct {
    const char *all, *paper, *lang;
    int width, height;
  } cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", 2550, 3300}, {nullptr, nullptr, "fr_CA", 2550, 3300},
      {nullptr, nullptr, "de_DE.UTF-8", 2480, 3508}, {nullptr, nullptr, nullptr, 2480, 3508},
      {nullptr, "en_US.UTF-8", "de_DE", 2550, 3300}, {"en_GB.UTF-8", "en_US", "en_US", 2480, 3508},
      {nullptr, nullptr, "C", 2480, 3508},           {"", "", "en_CA.UTF-8@x", 2550, 3300},
  };
  for (auto c : cases) {
    ScopedLocale locale(c.all, c.paper, c.lang);
    HDC dc = CreateDC("WINSPOOL", "office", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.width) << (c.lang ? c.lang : "-");
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.height) << (c.lang ? c.lang : "-");
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES), 32);
    EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_DC));
    EXPECT_TRUE(DeleteDC(dc));
  }
  EXPECT_EQ(CreateDC(nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateDC(nullptr, "", nullptr, nullptr), nullptr);
}

TEST(PrinterDC, PagesGoToTheSinkAsDrawn) {
  ScopedLocale locale(nullptr, nullptr, "de_DE");
  CRecordingSink sink;
  SetPrintSink(&sink);
  CDC printer;
  ASSERT_TRUE(printer.CreateDC(nullptr, "/tmp/out.pdf", nullptr, nullptr));
  DOCINFO info{sizeof(DOCINFO), "pictures", nullptr, nullptr, 0};
  EXPECT_GT(printer.StartDoc(&info), 0);
  EXPECT_EQ(printer.StartDoc(&info), SP_ERROR);  // one document at a time
  for (COLORREF colour : {RGB(255, 0, 0), RGB(0, 0, 255)}) {
    EXPECT_EQ(printer.StartPage(), 1);
    // Covers x 1000 to 1499 and y 1500 to 1999, which includes the sampled centre at 1240, 1754.
    printer.FillSolidRect(1000, 1500, 500, 500, colour);
    EXPECT_EQ(printer.EndPage(), 1);
  }
  EXPECT_EQ(printer.EndPage(), SP_ERROR);
  EXPECT_EQ(printer.EndDoc(), 1);
  SetPrintSink(nullptr);
  const std::vector<std::string> events = {
      "start pictures printer=/tmp/out.pdf output=/tmp/out.pdf dpi=300", "closed"};
  EXPECT_EQ(sink.events, events);
  ASSERT_EQ(sink.pages.size(), 2u);
  EXPECT_EQ(sink.pages[0].width, 2480);
  EXPECT_EQ(sink.pages[0].height, 3508);
  EXPECT_EQ(sink.pages[0].topLeft, 0xFFFFFFu);  // each page starts white
  EXPECT_EQ(sink.pages[0].centreRed, 255);
  // A blank white page would give 255 here, so 0 shows that the blue rectangle was drawn.
  EXPECT_EQ(sink.pages[1].centreRed, 0);
}

// Ends a document by abort, by EndDoc with a page still open, and by deleting the context. The
// same context takes a new document after the first two.
TEST(PrinterDC, DocumentsEndWhateverHappens) {
  CRecordingSink sink;
  SetPrintSink(&sink);
  HDC dc = CreateDC(nullptr, "office", nullptr, nullptr);
  DOCINFO toFile{sizeof(DOCINFO), "a", "/tmp/x.pdf", nullptr, 0};
  ASSERT_GT(StartDoc(dc, &toFile), 0);
  EXPECT_EQ(StartPage(dc), 1);
  EXPECT_EQ(AbortDoc(dc), 1);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  DOCINFO toPrinter{sizeof(DOCINFO), "b", nullptr, nullptr, 0};
  ASSERT_GT(StartDoc(dc, &toPrinter), 0);
  EXPECT_EQ(StartPage(dc), 1);
  EXPECT_EQ(EndDoc(dc), 1);  // the open page is part of the document
  ASSERT_GT(StartDoc(dc, &toPrinter), 0);
  DeleteDC(dc);  // abandons the open document
  SetPrintSink(nullptr);
  const std::vector<std::string> events = {
      "start a printer=office output=/tmp/x.pdf dpi=300", "abandoned",
      "start b printer=office output=- dpi=300",          "closed",
      "start b printer=office output=- dpi=300",          "abandoned"};
  EXPECT_EQ(sink.events, events);
  // The one page comes from EndDoc closing an open page; the aborted page is not delivered.
  EXPECT_EQ(sink.pages.size(), 1u);
}

TEST(PrinterDC, WithoutASinkStartDocFailsWithAReason) {
  SetPrintSink(nullptr);
  HDC dc = CreateDC(nullptr, "office", nullptr, nullptr);
  EXPECT_EQ(StartDoc(dc, nullptr), SP_ERROR);
  EXPECT_STREQ(GetLastPrintError(), "printing is not available in this program");
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  CDC memory;
  ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
  EXPECT_EQ(StartDoc(memory.m_hDC, nullptr), SP_ERROR);
  DeleteDC(dc);
}

}  // namespace
