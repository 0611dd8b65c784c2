/*
 * Checks the life of a CTWImageStream: BeginDecompress picks a decoder by number or MIME type,
 * Decompress takes the data in pieces, and EndDecompress closes the image. Meanwhile the decoder
 * reports to the global g_streamCallback, which passes the reports to the stream that is current.
 * The stream builds its bitmaps from them, paints the window and posts its message. The tests read
 * the results from an offscreen window, from the messages it recorded and from the stream's
 * members.
 */
#include "lumora/framework/image_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lumora/decoders/gif_decoder.h"
#include "lumora/decoders/png_decoder.h"
#include "lumora/framework/stream_callback.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/screen.h"
#include "tests/support/test_files.h"
#include "tools/lumora/window_picture.h"

namespace {

constexpr UINT kCreated = WM_USER + 7;

// A window that records the messages it is sent.
class CRecordingWindow : public CWnd {
 public:
  struct Message {
    UINT id;
    WPARAM wParam;
    LPARAM lParam;
  };
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Only the stream's own message is recorded, so the tests can count entries without filtering.
    if (message == kCreated) {
      messages.push_back({message, wParam, lParam});
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<Message> messages;
};

struct StreamFixture : testing::Test {
  void SetUp() override {
    // The format is set before the window is created so that its surface is made for a 24-bit
    // screen. The fill gives a known background to compare with.
    SetScreenFormat("24");
    ASSERT_TRUE(window.CreateOffscreen(64, 64));
    Fill(RGB(10, 20, 30));
  }
  void Fill(COLORREF colour) {
    CDC* dc = window.GetDC();
    CRect client;
    window.GetClientRect(&client);
    dc->FillSolidRect(&client, colour);
    window.ReleaseDC(dc);
  }
  CRgbPicture Picture() {
    CRgbPicture picture;
    EXPECT_TRUE(ReadWindowPicture(window, picture));
    return picture;
  }
  // Feeds the data and answers the last result. A GIF answers 1 only in the call after the one
  // that delivers its terminator, so the whole file ending on 0 is a finished GIF as well.
  int Feed(CTWImageStream& stream, const std::vector<BYTE>& data, size_t block = 997) {
    // The default block of 997 bytes splits a file at places unrelated to its structure, so
    // decoders must carry state from one call to the next. The loop stops at the first non-zero
    // answer, be it 1 for finished or an error.
    int result = 0;
    for (size_t at = 0; at < data.size() && result == 0; at += block) {
      // Decompress takes a pointer to writable data, so it is given a copy and the caller's bytes
      // stay as they were.
      std::vector<BYTE> piece(data.begin() + at, data.begin() + std::min(data.size(), at + block));
      result = stream.Decompress(piece.data(), static_cast<LONG>(piece.size()));
    }
    if (result == 0 && stream.m_strMimeType == "image/gif") {
      // The value of this byte does not matter. It gives the GIF decoder the further call in which
      // it answers 1.
      BYTE after = 0;
      result = stream.Decompress(&after, 1);
    }
    return result;
  }
  CRecordingWindow window;
};

std::vector<BYTE> Sample(const char* name) {
  return ReadBytes(SourcePath(std::string("samples/") + name));
}

TEST_F(StreamFixture, BadTypesChangeNothing) {
  CTWImageStream stream;
  // Numbers run from 1 to 6, so these lie just outside at both ends, with a negative one added.
  for (int type : {0, 7, -1}) EXPECT_EQ(stream.BeginDecompress(type, &window, kCreated, 1), -8);
  EXPECT_EQ(stream.m_pDecoder, nullptr);
  EXPECT_TRUE(stream.m_strMimeType.IsEmpty());
  EXPECT_EQ(stream.m_pWnd, nullptr);

  CString webp("image/webp"), empty;
  // An unknown name answers -8 as an unknown number does, but an empty name has its own code, -4.
  EXPECT_EQ(stream.BeginDecompress(&webp, &window, kCreated, 1), -8);
  EXPECT_EQ(stream.BeginDecompress(&empty, &window, kCreated, 1), -4);
  EXPECT_EQ(stream.m_pDecoder, nullptr);
  // Without a decoder both feeding and ending answer -1.
  EXPECT_EQ(stream.Decompress(const_cast<char*>("x"), 1), -1);
  EXPECT_EQ(stream.EndDecompress(), -1);
  EXPECT_EQ(stream.GetBitmap(), nullptr);
  int size[2] = {7, 7};
  EXPECT_EQ(stream.GetImageSize(size), 0);
  EXPECT_EQ(size[0], 0);
  EXPECT_EQ(size[1], 0);
}

TEST_F(StreamFixture, MimeTypesMatchWithoutCaseAndOneStreamServesOneType) {
  CTWImageStream stream;
  CString gif("IMAGE/GIF");
  EXPECT_EQ(stream.BeginDecompress(&gif, &window, kCreated, 1), 0);
  // The stored name is the lower-case one, not the caller's spelling.
  EXPECT_EQ(stream.m_strMimeType, "image/gif");
  CTWImageDecoder* decoder = stream.m_pDecoder;
  EXPECT_NE(dynamic_cast<CTWGIF*>(decoder), nullptr);
  // One global callback serves whichever stream began last, so the decoder and the stream are
  // joined through it and not directly.
  EXPECT_EQ(g_streamCallback.m_pStream, &stream);
  EXPECT_EQ(decoder->GetCallback(), &g_streamCallback);

  CString sameType("image/gif"), jpeg("image/jpeg"), empty;
  // Beginning again with the same type keeps the decoder. Another type answers -3 by name or by
  // number, and an empty name still answers -4; none of these disturbs the type in use.
  EXPECT_EQ(stream.BeginDecompress(&sameType, &window, kCreated, 1), 0);
  EXPECT_EQ(stream.m_pDecoder, decoder);
  EXPECT_EQ(stream.BeginDecompress(&jpeg, &window, kCreated, 1), -3);
  EXPECT_EQ(stream.BeginDecompress(&empty, &window, kCreated, 1), -4);
  EXPECT_EQ(stream.BeginDecompress(1, &window, kCreated, 1), -3);
  EXPECT_EQ(stream.m_pDecoder, decoder);
  EXPECT_EQ(stream.m_strMimeType, "image/gif");
}

TEST_F(StreamFixture, OneMessagePerImageAndTheBitmapFollowsTransparency) {
  CTWImageStream stream;
  EXPECT_EQ(stream.BeginDecompress(2, &window, kCreated, 1), 0);
  // There is no bitmap until data has arrived.
  EXPECT_EQ(stream.GetBitmap(), nullptr);
  EXPECT_EQ(Feed(stream, Sample("transparent-interlaced.gif")), 1);
  EXPECT_EQ(stream.EndDecompress(), 0);
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].wParam, 0u);
  EXPECT_EQ(window.messages[0].lParam, 0);
  ASSERT_NE(stream.m_pImage, nullptr);
  // For a transparent picture GetBitmap answers the mask bitmap, not the image bitmap.
  EXPECT_EQ(stream.GetBitmap(), stream.m_pImage->m_pMaskBitmap);
  // The image outlives the decoding, so it must not keep a pointer to the decoder.
  EXPECT_EQ(stream.m_pImage->m_pDecoder, nullptr);

  // The same stream, the next image of its type: a second message, and a plain GIF's bitmap is the
  // image bitmap.
  EXPECT_EQ(stream.BeginDecompress(2, &window, kCreated, 1), 0);
  EXPECT_EQ(Feed(stream, Sample("plain.gif")), 1);
  stream.EndDecompress();
  // The first picture's message is still in the list, so 2 means one more.
  EXPECT_EQ(window.messages.size(), 2u);
  EXPECT_EQ(stream.GetBitmap(), stream.m_pImage->m_pImageBitmap);
}

// PNG is the stream's sixth type, by number and by name; a file with alpha is held with its mask.
TEST_F(StreamFixture, PngIsTypeSixAndItsAlphaMakesTheMask) {
  std::vector<BYTE> rgba = ReadBytes(SourcePath("tests/data/png/rgba-8-i.png"));
  std::vector<BYTE> rgb = ReadBytes(SourcePath("tests/data/png/rgb-8.png"));
  CTWImageStream byNumber;
  EXPECT_EQ(byNumber.BeginDecompress(6, &window, kCreated, 1), 0);
  EXPECT_EQ(byNumber.m_strMimeType, "image/png");
  EXPECT_NE(dynamic_cast<CTWPNG*>(byNumber.m_pDecoder), nullptr);
  // Unlike a GIF, a PNG answers 1 within its own data, without the extra byte from Feed.
  EXPECT_EQ(Feed(byNumber, rgba), 1);
  EXPECT_EQ(byNumber.EndDecompress(), 0);
  ASSERT_NE(byNumber.m_pImage, nullptr);
  EXPECT_EQ(byNumber.GetBitmap(), byNumber.m_pImage->m_pMaskBitmap);
  int size[2] = {};
  EXPECT_EQ(byNumber.GetImageSize(size), 1);
  EXPECT_EQ(size[0], 13);
  EXPECT_EQ(size[1], 11);

  CTWImageStream byName;
  CString png("Image/PNG");
  EXPECT_EQ(byName.BeginDecompress(&png, &window, kCreated, 1), 0);
  EXPECT_EQ(Feed(byName, rgb), 1);
  EXPECT_EQ(byName.EndDecompress(), 0);
  ASSERT_NE(byName.m_pImage, nullptr);
  // Without alpha there is no mask to prefer, as with the plain GIF.
  EXPECT_EQ(byName.GetBitmap(), byName.m_pImage->m_pImageBitmap);
}

TEST_F(StreamFixture, NoMessageIdMeansNoMessage) {
  CTWImageStream stream;
  // Painting stays on, so the zero message number is the one thing switched off.
  EXPECT_EQ(stream.BeginDecompress(2, &window, 0, 1), 0);
  EXPECT_EQ(Feed(stream, Sample("plain.gif")), 1);
  stream.EndDecompress();
  EXPECT_TRUE(window.messages.empty());
  EXPECT_NE(stream.GetBitmap(), nullptr);
}

TEST_F(StreamFixture, PaintFlagZeroDrawsNothingUntilTheCallerPaints) {
  CRgbPicture before = Picture();
  CTWImageStream stream;
  // The last argument is the paint flag. With 0 the bitmaps are still built, which is why Paint
  // can show them afterwards.
  EXPECT_EQ(stream.BeginDecompress(2, &window, kCreated, 0), 0);
  EXPECT_EQ(Feed(stream, Sample("plain.gif")), 1);
  stream.EndDecompress();
  EXPECT_EQ(Picture().rgb, before.rgb);

  CDC* dc = window.GetDC();
  // The rectangle is larger than the 64 by 64 window; the drawing is cut off at its edges.
  stream.Paint(dc, nullptr, CRect(0, 0, 200, 150));
  window.ReleaseDC(dc);
  EXPECT_NE(Picture().rgb, before.rgb);
}

TEST_F(StreamFixture, PaintingIsClippedToASmallerWindow) {
  CTWImageStream stream;
  EXPECT_EQ(stream.BeginDecompress(2, &window, kCreated, 1), 0);
  EXPECT_EQ(Feed(stream, Sample("plain.gif")), 1);
  stream.EndDecompress();
  CRgbPicture small = Picture();
  EXPECT_EQ(small.width, 64);
  EXPECT_EQ(small.height, 64);
  // The window shows the image's top-left corner, as the image's own bitmap holds it.
  CRgbPicture whole;
  ASSERT_TRUE(ReadBitmapPicture(*stream.GetBitmap(), whole));
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Pixels are compared three bytes at a time by position, so differing row lengths in the two
      // pictures do not matter.
      ASSERT_EQ(0, std::memcmp(small.Pixel(x, y), whole.Pixel(x, y), 3)) << x << "," << y;
    }
  }
}

TEST_F(StreamFixture, WithoutAWindowTheDecodeGoesOnAndNothingIsMade) {
  CTWImageStream stream;
  // Type 4 is XBM. The null window is what keeps the image object from being made.
  EXPECT_EQ(stream.BeginDecompress(4, nullptr, kCreated, 1), 0);
  EXPECT_EQ(Feed(stream, Sample("ring.xbm")), 1);
  EXPECT_EQ(stream.EndDecompress(), 0);
  EXPECT_EQ(stream.m_pImage, nullptr);
  EXPECT_EQ(stream.GetBitmap(), nullptr);
  int size[2];
  // The size comes from the decoder, so it is known although no bitmap exists.
  EXPECT_EQ(stream.GetImageSize(size), 1);
  EXPECT_EQ(size[0], 64);
  EXPECT_EQ(size[1], 48);
}

TEST_F(StreamFixture, DoneReportChangesNothing) {
  CTWImageStream stream;
  EXPECT_EQ(stream.BeginDecompress(2, &window, kCreated, 1), 0);
  EXPECT_EQ(Feed(stream, Sample("plain.gif")), 1);
  CRgbPicture before = Picture();
  // The report is sent by hand after the decoder has finished and before EndDecompress, while this
  // stream is still the current one.
  g_streamCallback.OnProgress(stream.m_pDecoder, 1);
  EXPECT_EQ(Picture().rgb, before.rgb);
  stream.EndDecompress();
}

// A 4:1:1 JPEG of 13 lines comes in bands of 8: the last one, from line 8, reaches past the image,
// and its rows outside the bitmaps are clipped.
TEST_F(StreamFixture, JpegBandsPastTheImageHeightAreClipped) {
  CTWImageStream stream;
  EXPECT_EQ(stream.BeginDecompress(1, &window, kCreated, 1), 0);
  EXPECT_EQ(Feed(stream, ReadBytes(SourcePath("tests/data/jpeg/size17x13_411.jpg"))), 1);
  // Two bands are delivered, rows 0 to 7 and 8 to 15. Rows 13 to 15 of the second have no place in
  // the picture.
  EXPECT_EQ(stream.m_pDecoder->m_rowCount, 8);
  EXPECT_EQ(stream.m_pDecoder->m_firstRow, 16);  // the line after the last band
  EXPECT_EQ(stream.EndDecompress(), 0);
  BITMAP info{};
  ASSERT_NE(stream.GetBitmap(), nullptr);
  stream.GetBitmap()->GetBitmap(&info);
  EXPECT_EQ(info.bmWidth, 17);
  // The bitmap has the picture's height and is not rounded up to the 16 rows delivered.
  EXPECT_EQ(info.bmHeight, 13);
}

// On palette screens the stream copies the system palette and the dither method maps 0 to 0, 3
// to 2 and anything else to 1; on direct-colour screens there is no palette.
TEST_F(StreamFixture, PaletteScreensGetTheSystemPaletteAndTheDitherMethodMapping) {
  struct ScreenCase {
    const char* screen;
    int entries;  // 0: no display palette
  };
  for (const ScreenCase& c :
       {ScreenCase{"8", 256}, ScreenCase{"4planar", 16}, ScreenCase{"32", 0}}) {
    SCOPED_TRACE(c.screen);
    // The screen must be switched before the window and the stream are made, because both take
    // their depth and palette from it. The fixture's own window belongs to the 24-bit screen,
    // hence a separate one here.
    SetScreenFormat(c.screen);
    CRecordingWindow palettedWindow;
    ASSERT_TRUE(palettedWindow.CreateOffscreen(64, 48));
    // Declared after the window, the stream is destroyed first and never points to a window that
    // is gone.
    CTWImageStream stream;
    EXPECT_EQ(stream.BeginDecompress(4, &palettedWindow, kCreated, 1), 0);
    EXPECT_EQ(Feed(stream, Sample("ring.xbm")), 1);
    stream.EndDecompress();
    if (c.entries == 0) {
      EXPECT_EQ(stream.m_pDisplayPalette, nullptr);
      continue;
    }
    ASSERT_NE(stream.m_pDisplayPalette, nullptr);
    EXPECT_EQ(stream.m_pDisplayPalette->GetEntryCount(), c.entries);
    ASSERT_NE(stream.m_pImage, nullptr);
    EXPECT_EQ(stream.m_pImage->m_ditherMethod, 2);  // set by the header report
    for (auto [given, recorded] : {std::pair{0, 0}, {3, 2}, {1, 1}, {2, 1}, {7, 1}}) {
      stream.SetDitherMethod(given);
      // The recorded value is the mapped one, so it cannot be passed back in: given 3, it reads 2,
      // and setting 2 would give 1.
      EXPECT_EQ(stream.m_pImage->m_ditherMethod, recorded) << "method " << given;
    }
  }
  // The loop ends on the 32-bit screen, so the format from SetUp is put back.
  SetScreenFormat("24");
}

TEST_F(StreamFixture, DestroyingTheCurrentStreamClearsTheCallback) {
  {
    CTWImageStream stream;
    EXPECT_EQ(stream.BeginDecompress(4, &window, kCreated, 1), 0);
    EXPECT_EQ(g_streamCallback.m_pStream, &stream);
  }
  // The callback is global and outlives the stream, so a pointer left in it would send the next
  // report to a destroyed object.
  EXPECT_EQ(g_streamCallback.m_pStream, nullptr);
}

}  // namespace
