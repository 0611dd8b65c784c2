/*
 * Writes computed pictures with WritePicture, has ImageMagick decode the files to raw RGB and
 * compares those bytes with the picture's own buffer. An independent reader is used, so an error
 * shared by a writer and a matching reader can't hide. The last test covers refusals, where
 * WritePicture returns false and explains itself through its error argument.
 */
#include "tools/lumora/picture_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/test_files.h"

namespace {

// The casts keep the low eight bits, so x = 7 gives red 259 - 256 = 3. Red follows the column,
// green the row and blue their product, which makes shifted rows, swapped channels or exchanged
// axes visible.
CRgbPicture Gradient(int width, int height) {
  CRgbPicture picture;
  picture.width = width;
  picture.height = height;
  picture.rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      BYTE* p = picture.Pixel(x, y);
      p[0] = static_cast<BYTE>(x * 37);
      p[1] = static_cast<BYTE>(y * 53);
      p[2] = static_cast<BYTE>(x * y + 7);
    }
  }
  return picture;
}

// Every format, at widths that exercise the BMP row padding, reads back through ImageMagick as the
// same pixels.
TEST(PictureWriter, EachFormatReadsBackExactly) {
  if (!HaveProgram("convert")) GTEST_SKIP() << "needs ImageMagick";
  char folder[] = "/tmp/picture-writer-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // The upper-case entry shows that the case of the extension doesn't matter.
  for (const char* extension : {".png", ".ppm", ".bmp", ".PNG"}) {
    // At three bytes a pixel, widths 1, 2 and 3 need 1, 2 and 3 bytes of padding to reach BMP's
    // multiple of four.
    for (int width : {1, 2, 3, 5, 17}) {
      SCOPED_TRACE(std::string(extension) + " width " + std::to_string(width));
      CRgbPicture picture = Gradient(width, 4);
      std::string path = std::string(folder) + "/out" + std::to_string(width) + extension;
      std::string error;
      ASSERT_TRUE(WritePicture(picture, path, error)) << error;
      CommandResult back = RunCommand("convert " + ShellQuote(path) + " -depth 8 rgb:-");
      ASSERT_EQ(back.exitStatus, 0) << back.errors;
      EXPECT_EQ(back.output, std::string(picture.rgb.begin(), picture.rgb.end()));
      unlink(path.c_str());
    }
  }
  rmdir(folder);
}

// Rows are written a strip of about 32 KB at a time (BMP from the bottom strip up): a
// picture of many strips, the last one short, reads back the same in every format.
TEST(PictureWriter, PicturesOfSeveralStripsReadBackExactly) {
  if (!HaveProgram("convert")) GTEST_SKIP() << "needs ImageMagick";
  char folder[] = "/tmp/picture-writer-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // A row is 1001 * 3 = 3003 bytes, so ten fit in 32 KB, and 703 rows make 70 such strips with 3
  // rows left over.
  CRgbPicture picture = Gradient(1001, 703);
  for (const char* extension : {".png", ".ppm", ".bmp"}) {
    SCOPED_TRACE(extension);
    std::string path = std::string(folder) + "/strips" + extension;
    std::string error;
    ASSERT_TRUE(WritePicture(picture, path, error)) << error;
    CommandResult back = RunCommand("convert " + ShellQuote(path) + " -depth 8 rgb:-");
    ASSERT_EQ(back.exitStatus, 0) << back.errors;
    // EXPECT_TRUE keeps a failure from printing two buffers of about 2 MB each.
    EXPECT_TRUE(back.output == std::string(picture.rgb.begin(), picture.rgb.end()));
    unlink(path.c_str());
  }
  rmdir(folder);
}

TEST(PictureWriter, RefusesUnknownExtensionsAndUnwritablePaths) {
  CRgbPicture picture = Gradient(2, 2);
  std::string error;
  EXPECT_FALSE(WritePicture(picture, "/tmp/picture.jpg", error));
  EXPECT_NE(error.find("extension"), std::string::npos);
  error.clear();
  EXPECT_FALSE(WritePicture(picture, "/nonexistent-folder/picture.png", error));
  EXPECT_FALSE(error.empty());
  // A failed write must not leave its temporary file, named after the target with ".partial"
  // added.
  EXPECT_NE(access("/nonexistent-folder/picture.png.partial", F_OK), 0);
}

}  // namespace
