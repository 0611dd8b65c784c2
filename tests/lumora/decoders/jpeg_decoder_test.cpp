#include "lumora/decoders/jpeg_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/lumora/decoders/jpeg_reference.h"
#include "tests/lumora/decoders/jpeg_test_writer.h"
#include "tests/support/decoder_harness.h"
#include "tests/support/printers.h"
#include "tests/support/test_files.h"

namespace {

// The lowest peak signal-to-noise ratio, in dB, of any fixture's pixels against libjpeg-turbo's
// default decode, and against its decode with replicated chroma. The shift-only colour
// conversion, the truncating inverse DCT and (for the first) the replicated chroma keep them from
// matching bit for bit; these floors, a little under the worst fixture (24.7, 37.3 and, for grey
// pictures, which have no colour conversion, 51.9 dB), catch anything worse.
constexpr double kPsnrFloor = 24.0;
constexpr double kReplicatedPsnrFloor = 36.0;
constexpr double kGreyPsnrFloor = 50.0;

struct Fixture {
  std::string name;
  int width, height, components;
  unsigned long crc;  // of the RGB pixels djpeg decoded when the fixture was made
};

std::vector<Fixture> LoadManifest() {
  std::vector<Fixture> fixtures;
  std::ifstream in(SourcePath("tests/data/jpeg/manifest.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Fixture f;
    std::string crc;
    if (fields >> f.name >> f.width >> f.height >> f.components >> crc) {
      f.crc = std::stoul(crc, nullptr, 16);
      fixtures.push_back(f);
    }
  }
  return fixtures;
}

std::vector<BYTE> FixtureBytes(const std::string& name) {
  return ReadBytes(SourcePath("tests/data/jpeg/" + name + ".jpg"));
}

double Psnr(const std::vector<BYTE>& bgr, const std::vector<BYTE>& rgb) {
  double sum = 0;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    for (int k = 0; k < 3; ++k) {
      double d = static_cast<double>(bgr[i + 2 - k]) - rgb[i + k];
      sum += d * d;
    }
  }
  if (sum == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * rgb.size() / sum);
}

class JpegFixtures : public testing::TestWithParam<Fixture> {};

TEST_P(JpegFixtures, DecodeTheSameForEveryFeedAndMatchLibjpeg) {
  const Fixture& f = GetParam();
  std::vector<BYTE> file = FixtureBytes(f.name);
  ASSERT_FALSE(file.empty());
  DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWJPEG>(), file, 4);
  if (f.name == "progressive") {
    // Refused at its SOF2, before any header.
    EXPECT_EQ(run.outcome.lastStatus, 2);
    for (const std::string& line : run.lines) EXPECT_NE(line.rfind("header", 0), 0u) << line;
    return;
  }
  EXPECT_EQ(run.outcome.lastStatus, 1);
  ASSERT_EQ(run.width, f.width);
  ASSERT_EQ(run.height, f.height);
  EXPECT_EQ(run.bitsPerPixel, 24);
  EXPECT_EQ(run.lines.back(), "end result=3");
  EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "done"), 1);
  for (int line = 0; line < f.height; ++line) EXPECT_EQ(run.lineReports[line], 1) << line;

  ExpectSameCoefficientsAsLibjpeg(file);

  ReferencePicture reference = DecodeReference(file);
  ASSERT_TRUE(reference.ok) << reference.error;
  EXPECT_EQ(crc32(0, reference.rgb.data(), static_cast<uInt>(reference.rgb.size())), f.crc)
      << "the linked libjpeg-turbo decodes differently from the one that made the manifest";
  double psnr = Psnr(run.picture, reference.rgb);
  EXPECT_GE(psnr, kPsnrFloor);
  ReferencePicture replicated = DecodeReference(file, true);
  ASSERT_TRUE(replicated.ok) << replicated.error;
  double replicatedPsnr = Psnr(run.picture, replicated.rgb);
  EXPECT_GE(replicatedPsnr, kReplicatedPsnrFloor);
  if (f.components == 1) {
    EXPECT_GE(psnr, kGreyPsnrFloor);
  }
  RecordProperty("psnr", std::to_string(psnr));
  RecordProperty("psnr_replicated", std::to_string(replicatedPsnr));
  std::printf("psnr %-24s %.2f dB %.2f dB\n", f.name.c_str(), psnr, replicatedPsnr);
}

INSTANTIATE_TEST_SUITE_P(Cjpeg, JpegFixtures, testing::ValuesIn(LoadManifest()),
                         [](const testing::TestParamInfo<Fixture>& param) {
                           return param.param.name;
                         });

// An unreadable manifest would otherwise leave the fixture suite silently empty.
TEST(JpegDecoder, ManifestIsRead) { EXPECT_FALSE(LoadManifest().empty()); }

}  // namespace
