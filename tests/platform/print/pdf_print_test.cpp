/*
 * Prints coloured squares through a printer DC and inspects the PDF with external tools, or
 * catches it with a scripted lp placed on PATH. A device name that is a path becomes the output
 * file, while a plain name such as "office" goes to lp unless DOCINFO names an output. The fixture
 * installs the print sink before each test and removes it afterwards; Print then runs the document
 * from CreateDC to EndDoc and hands back the code that the tests compare.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/gdi/cdc.h"
#include "platform/gdi/printer_dc.h"
#include "platform/print/pdf_print_sink.h"
#include "tests/support/test_files.h"
#include "tests/support/test_folder.h"

namespace {

struct PdfPrintFixture : testing::Test {
  // The German locale is set before printing is installed and goes with the A4 page size expected
  // below.
  void SetUp() override {
    setenv("LANG", "de_DE.UTF-8", 1);
    InstallPdfPrinting();
  }
  void TearDown() override {
    SetPrintSink(nullptr);
    unsetenv("LANG");
  }
  // Prints one page a colour, each with a square in the middle.
  int Print(const char* device, const char* output, std::initializer_list<COLORREF> colours) {
    // A result of -100 means no DC and -1 a refused StartDoc; otherwise EndDoc's result is
    // returned. An empty colour list reaches EndDoc without a single page.
    CDC printer;
    if (!printer.CreateDC(nullptr, device, nullptr, nullptr)) return -100;
    DOCINFO info{sizeof(DOCINFO), "squares", output, nullptr, 0};
    if (printer.StartDoc(&info) <= 0) return -1;
    for (COLORREF colour : colours) {
      printer.StartPage();
      // The square's centre is (740 + 500, 1254 + 500) = (1240, 1754), half of 2480 x 3508, which
      // is 595.2 x 841.92 points at 300 dots per inch.
      printer.FillSolidRect(740, 1254, 1000, 1000, colour);
      printer.EndPage();
    }
    return printer.EndDoc();
  }
  // Counts visible names and those starting with ".t", so a hidden temporary file of that form
  // shows up while "." and ".." do not.
  static int Entries(const std::string& dir) {
    int n = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.' || e->d_name[1] == 't';
    closedir(d);
    return n;
  }
  CTestFolder folder;
};

// Gives -1 when the output has no "Pages:" label; otherwise atoi skips the blanks after its six
// characters.
int PdfPages(const std::string& pdf) {
  CommandResult r = RunCommand("pdfinfo " + ShellQuote(pdf));
  size_t at = r.output.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(r.output.c_str() + at + 6);
}

// The colour at the middle of a page rendered by poppler, each channel rounded to a multiple of 8
// (poppler's rendering may be one off).
std::string CentreOf(const std::string& pdf, int page, const CTestFolder& folder) {
  // With -singlefile the tool appends just ".ppm", without a page number, so each call overwrites
  // the same image.
  std::string prefix = folder.File("page");
  CommandResult r =
      RunCommand("pdftoppm -r 10 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                 " -singlefile " + ShellQuote(pdf) + " " + ShellQuote(prefix));
  if (r.exitStatus != 0) return "pdftoppm failed: " + r.errors;
  // A full channel reads 256, not 255: 255 / 8 = 31.875 rounds to 32, times 8. A value of 254
  // gives 256 too, which absorbs the difference.
  r = RunCommand("convert " + ShellQuote(prefix + ".ppm") +
                 " -gravity center -crop 1x1+0+0 -format '%[fx:round(255*r/8)*8] "
                 "%[fx:round(255*g/8)*8] %[fx:round(255*b/8)*8]' info:");
  return r.output;
}

TEST_F(PdfPrintFixture, EachPageBecomesAPdfPage) {
  if (!HaveProgram("pdftoppm") || !HaveProgram("pdfinfo")) GTEST_SKIP() << "poppler-utils";
  std::string pdf = folder.File("out.pdf");
  ASSERT_EQ(Print(pdf.c_str(), nullptr, {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 128, 0)}), 1);
  EXPECT_EQ(PdfPages(pdf), 3);
  // A4 in points.
  CommandResult info = RunCommand("pdfinfo " + ShellQuote(pdf));
  EXPECT_NE(info.output.find("595.2 x 841.92 pts"), std::string::npos) << info.output;
  EXPECT_EQ(CentreOf(pdf, 1, folder), "256 0 0");
  EXPECT_EQ(CentreOf(pdf, 2, folder), "0 0 256");
  EXPECT_EQ(CentreOf(pdf, 3, folder), "0 128 0");
}

TEST_F(PdfPrintFixture, FailuresLeaveNoFileBehind) {
  EXPECT_EQ(Print("office", folder.File("missing/out.pdf").c_str(), {RGB(1, 2, 3)}), -1);
  EXPECT_EQ(std::string(GetLastPrintError()),
            "cannot write " + folder.File("missing/out.pdf") + ": No such file or directory");
  // An abandoned document leaves neither the output nor its temporary file.
  {
    // Leaving this scope destroys the DC after StartDoc with no EndDoc.
    CDC printer;
    ASSERT_TRUE(printer.CreateDC(nullptr, folder.File("gone.pdf").c_str(), nullptr, nullptr));
    ASSERT_GT(printer.StartDoc(nullptr), 0);
    printer.StartPage();
    printer.EndPage();
  }
  EXPECT_EQ(Entries(folder.Path()), 0);
  // A document without pages is not a document.
  EXPECT_EQ(Print(folder.File("empty.pdf").c_str(), nullptr, {}), SP_ERROR);
  EXPECT_STREQ(GetLastPrintError(), "the document has no pages");
  EXPECT_EQ(Entries(folder.Path()), 0);
}

TEST_F(PdfPrintFixture, APrinterNeedsTheSpooler) {
  // Copied into a string because setenv may invalidate the pointer from getenv.
  std::string path = std::getenv("PATH");
  // The folder is empty, so no lp can be found.
  setenv("PATH", folder.Path().c_str(), 1);
  int result = Print("office", nullptr, {RGB(1, 2, 3)});
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(result, -1);
  EXPECT_NE(std::string(GetLastPrintError()).find("CUPS's lp) is not installed"),
            std::string::npos);
}

TEST_F(PdfPrintFixture, APrinterGetsThePdfThroughLp) {
  // An lp that keeps what it is given.
  std::string bin = folder.File("bin");
  mkdir(bin.c_str(), 0755);
  // The script stores its first four arguments and copies the fifth, the PDF's path, for the
  // checks below.
  WriteText(bin + "/lp", "#!/bin/sh\necho \"$1 $2 $3 $4\" > " + folder.File("args") +
                             "\ncp \"$5\" " + folder.File("spooled.pdf") + "\n");
  chmod((bin + "/lp").c_str(), 0755);
  std::string path = std::getenv("PATH");
  // Put in front, the folder wins over an installed lp, while the script still finds cp.
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  int result = Print("office", nullptr, {RGB(1, 2, 3), RGB(4, 5, 6)});
  // Restored before the ASSERT, which leaves the test at once when it fails.
  setenv("PATH", path.c_str(), 1);
  ASSERT_EQ(result, 1) << GetLastPrintError();
  EXPECT_EQ(ReadText(folder.File("args")), "-d office -t squares\n");
  EXPECT_EQ(ReadText(folder.File("spooled.pdf")).compare(0, 5, "%PDF-"), 0);
  if (HaveProgram("pdfinfo")) {
    EXPECT_EQ(PdfPages(folder.File("spooled.pdf")), 2);
  }
  // A failing lp is a failure.
  WriteText(bin + "/lp", "#!/bin/sh\nexit 3\n");
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  result = Print("office", nullptr, {RGB(1, 2, 3)});
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(result, SP_ERROR);
  EXPECT_STREQ(GetLastPrintError(),
               "lp could not queue the document for printer 'office' (status 3)");
}

}  // namespace
