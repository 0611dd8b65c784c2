// What every decoder owes its owner, whatever the format: a restart after EndDecompress decodes
// afresh, completion is announced once, a failure stays a failure, and no callback is needed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "lumora/decoders/bmp_decoder.h"
#include "lumora/decoders/gif_decoder.h"
#include "lumora/decoders/jpeg_decoder.h"
#include "lumora/decoders/png_decoder.h"
#include "lumora/decoders/tiff_decoder.h"
#include "lumora/decoders/xbm_decoder.h"
#include "tests/support/case_names.h"
#include "tests/support/decoder_harness.h"
#include "tests/support/event_recorder.h"
#include "tests/support/printers.h"
#include "tests/support/test_files.h"

namespace {

struct ContractCase {
  const char* name;
  DecoderFactory factory;
  std::vector<BYTE> image;  // a whole image the decoder completes
  std::vector<BYTE> bad;    // data it refuses
  int badStatus;            // what it answers for `bad`
  // TIFF decodes in EndDecompress: it completes and fails there, not in Decompress.
  bool decodesAtEnd;
};

void PrintTo(const ContractCase& c, std::ostream* out) { *out << c.name; }

constexpr int kAllFields = CEventRecorder::kSize | CEventRecorder::kDepth | CEventRecorder::kBand |
                           CEventRecorder::kStride | CEventRecorder::kRight |
                           CEventRecorder::kTransparent | CEventRecorder::kPalette;

std::vector<BYTE> Fixture(const std::string& path) { return ReadBytes(SourcePath(path)); }

std::vector<ContractCase> Cases() {
  return {
      {"Bmp", MakeFactory<CTWBMP>(), Fixture("tests/data/bmp/im2-4-w5.bmp"),
       BytesOf("XM not a bitmap at all"), TW_DECODE_ERROR, false},
      {"Gif", MakeFactory<CTWGIF>(), Fixture("tests/data/gif/im-w16-h8-c128.gif"),
       BytesOf("GIF00a is no version"), TW_DECODE_ERROR, false},
      {"Jpeg", MakeFactory<CTWJPEG>(), Fixture("tests/data/jpeg/s422.jpg"),
       Fixture("tests/data/jpeg/arithmetic.jpg"), TW_DECODE_ERROR, false},
      {"Png", MakeFactory<CTWPNG>(), Fixture("tests/data/png/palette-4-trns-i.png"),
       BytesOf("\x89PNG\r\n\x1a\x0a is not followed by a header"), TW_DECODE_ERROR, false},
      {"Xbm", MakeFactory<CTWXBM>(),
       BytesOf("#define t_width 10\n#define t_height 3\nstatic char t_bits[] = {\n"
               "0x01, 0x02, 0xff, 0x03, 0x00, 0x00 };\n"),
       BytesOf("#define t_width 0\n#define t_height 0\nstatic char t_bits[] = { 0x00 };\n"),
       TW_DECODE_ERROR, false},
      {"Tiff",
       MakeFactory<CTWTIFF>(),
       Fixture("tests/data/tiff/grey4-le-128.tif"),
       // Its one directory entry names LZW compression.
       {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 3, 1, 3, 0, 1, 0, 0, 0, 5, 0, 0, 0},
       TW_DECODE_ERROR,
       true},
  };
}

// One image through Begin, Decompress in blocks of `block` bytes (0: whole) and End; the
// answers in order, each call's answer once.
struct Round {
  std::vector<int> statuses;
  std::vector<std::string> events;
  CRect updateRect;
  int firstRow = 0;
};

Round Decode(CTWImageDecoder& decoder, const std::vector<BYTE>& data, size_t block = 0,
             CEventRecorder* recorder = nullptr) {
  Round round;
  round.statuses.push_back(decoder.BeginDecompress());
  for (size_t offset = 0; offset < data.size() && round.statuses.back() == TW_DECODE_MORE;) {
    size_t size = block == 0 ? data.size() : std::min(block, data.size() - offset);
    round.statuses.push_back(decoder.Decompress(&data[offset], static_cast<LONG>(size)));
    offset += size;
  }
  round.firstRow = decoder.m_firstRow;
  decoder.GetUpdateRect(round.updateRect);
  round.statuses.push_back(decoder.EndDecompress());
  if (recorder) round.events = recorder->events;
  return round;
}

class DecoderContract : public testing::TestWithParam<ContractCase> {
 protected:
  std::unique_ptr<CTWImageDecoder> Make(TWImageCallback* callback) {
    return GetParam().factory(callback);
  }
  int Done(const CEventRecorder& recorder) { return recorder.Count(DecoderReport::kDone); }

  // A decoder reporting to m_recorder, begun and fed `data` in one block; answers that call's
  // status.
  int BeginWith(const std::vector<BYTE>& data) {
    m_decoder = Make(&m_recorder);
    EXPECT_EQ(m_decoder->BeginDecompress(), TW_DECODE_MORE);
    return m_decoder->Decompress(data.data(), static_cast<LONG>(data.size()));
  }

  CEventRecorder m_recorder{kAllFields};
  std::unique_ptr<CTWImageDecoder> m_decoder;
};

TEST_P(DecoderContract, BeginAfterEndDecodesTheImageAfresh) {
  const ContractCase& c = GetParam();
  CEventRecorder fresh(kAllFields);
  Round expected = Decode(*Make(&fresh), c.image, 0, &fresh);
  ASSERT_EQ(Done(fresh), 1);

  // Ended once complete, and once after half the data: the next image is decoded as by a new
  // decoder, from the first line on.
  for (size_t firstPart : {c.image.size(), c.image.size() / 2}) {
    SCOPED_TRACE("first image fed " + std::to_string(firstPart) + " bytes");
    CEventRecorder recorder(kAllFields);
    std::unique_ptr<CTWImageDecoder> decoder = Make(&recorder);
    Decode(*decoder, std::vector<BYTE>(c.image.begin(), c.image.begin() + firstPart), 0);
    recorder.Clear();
    Round again = Decode(*decoder, c.image, 0, &recorder);
    EXPECT_EQ(again.statuses, expected.statuses);
    EXPECT_EQ(again.events, expected.events);
    EXPECT_EQ(again.updateRect, expected.updateRect);
    EXPECT_EQ(decoder->GetRows(), nullptr);
  }
}

TEST_P(DecoderContract, CompletionIsAnnouncedOnce) {
  const ContractCase& c = GetParam();
  int status = BeginWith(c.image);
  if (c.decodesAtEnd) {
    EXPECT_EQ(status, TW_DECODE_MORE);
    EXPECT_EQ(m_decoder->EndDecompress(), TW_DECODE_MORE);
    ASSERT_EQ(Done(m_recorder), 1);
    size_t events = m_recorder.events.size();
    // A second end decodes nothing again and answers as the first.
    EXPECT_EQ(m_decoder->EndDecompress(), TW_DECODE_MORE);
    EXPECT_EQ(m_recorder.events.size(), events);
    return;
  }
  ASSERT_EQ(Done(m_recorder), 1);
  // The completing call answers 1 (GIF: the one after it); from then on every call answers 1,
  // takes nothing and reports nothing, whatever it is fed.
  EXPECT_EQ(m_decoder->Decompress(c.image.data(), 1), TW_DECODE_COMPLETE);
  size_t events = m_recorder.events.size();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(m_decoder->Decompress(c.image.data(), static_cast<LONG>(c.image.size())),
              TW_DECODE_COMPLETE);
    EXPECT_EQ(m_decoder->Decompress(c.bad.data(), static_cast<LONG>(c.bad.size())),
              TW_DECODE_COMPLETE);
  }
  EXPECT_EQ(m_recorder.events.size(), events);
  EXPECT_EQ(m_decoder->EndDecompress(), TW_DECODE_MORE);
  EXPECT_EQ(Done(m_recorder), 1);
}

TEST_P(DecoderContract, AFailureStaysAFailure) {
  const ContractCase& c = GetParam();
  int status = BeginWith(c.bad);
  if (c.decodesAtEnd) {
    EXPECT_EQ(status, TW_DECODE_MORE);
    EXPECT_EQ(m_decoder->EndDecompress(), c.badStatus);
    EXPECT_EQ(m_decoder->EndDecompress(), c.badStatus);
  } else {
    EXPECT_EQ(status, c.badStatus);
  }
  // A good image fed after the failure is not taken for its continuation.
  std::vector<std::string> events = m_recorder.events;
  for (size_t offset = 0; offset < c.image.size(); offset += 97) {
    LONG size = static_cast<LONG>(std::min<size_t>(97, c.image.size() - offset));
    ASSERT_EQ(m_decoder->Decompress(&c.image[offset], size), c.badStatus) << offset;
  }
  EXPECT_EQ(m_recorder.events, events);
  EXPECT_EQ(Done(m_recorder), 0);
  if (!c.decodesAtEnd) {
    EXPECT_EQ(m_decoder->EndDecompress(), TW_DECODE_MORE);
  }
  EXPECT_EQ(m_decoder->Decompress(c.image.data(), static_cast<LONG>(c.image.size())), c.badStatus);
}

TEST_P(DecoderContract, AnImageEndedEarlyTakesNothingUntilBegun) {
  const ContractCase& c = GetParam();
  size_t half = c.image.size() / 2;
  BeginWith(std::vector<BYTE>(c.image.begin(), c.image.begin() + half));
  int endStatus = m_decoder->EndDecompress();
  if (!c.decodesAtEnd) {
    EXPECT_EQ(endStatus, TW_DECODE_MORE);
  }
  EXPECT_EQ(Done(m_recorder), 0) << "the end announces no completion of its own";
  // Its buffers are gone: the rest of the image is refused, and so is a whole one.
  std::vector<std::string> events = m_recorder.events;
  EXPECT_EQ(m_decoder->Decompress(&c.image[half], static_cast<LONG>(c.image.size() - half)),
            TW_DECODE_ERROR);
  EXPECT_EQ(m_decoder->Decompress(c.image.data(), static_cast<LONG>(c.image.size())),
            TW_DECODE_ERROR);
  EXPECT_EQ(m_recorder.events, events);
}

TEST_P(DecoderContract, WithoutACallbackDecodesAsWithOne) {
  const ContractCase& c = GetParam();
  for (size_t block : {size_t{0}, size_t{1}, size_t{61}}) {
    SCOPED_TRACE("blocks of " + std::to_string(block));
    CEventRecorder recorder(kAllFields);
    Round with = Decode(*Make(&recorder), c.image, block, &recorder);
    ASSERT_EQ(Done(recorder), 1);
    Round without = Decode(*Make(nullptr), c.image, block);
    EXPECT_EQ(without.statuses, with.statuses);
    EXPECT_EQ(without.firstRow, with.firstRow);
    EXPECT_EQ(without.updateRect, with.updateRect);

    CEventRecorder refusing(kAllFields);
    EXPECT_EQ(Decode(*Make(nullptr), c.bad, block).statuses,
              Decode(*Make(&refusing), c.bad, block).statuses);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDecoder, DecoderContract, testing::ValuesIn(Cases()),
                         CaseNameByField());

}  // namespace
