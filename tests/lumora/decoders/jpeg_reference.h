// libjpeg-turbo as the independent reference for the JPEG decoder's tests: the quantised
// coefficients of every block (jpeg_read_coefficients) and the decoded RGB pixels.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/types.h"

struct ReferenceComponent {
  int h = 1, v = 1;
  int blocksWide = 0, blocksHigh = 0;         // as libjpeg keeps them, rounded up to whole MCUs
  std::vector<std::array<short, 64>> blocks;  // row-major, natural order
};

struct ReferenceCoefficients {
  bool ok = false;
  std::string error;
  int width = 0, height = 0;
  std::vector<ReferenceComponent> components;
};

struct ReferencePicture {
  bool ok = false;
  std::string error;
  int width = 0, height = 0, components = 0;
  std::vector<BYTE> rgb;  // 3 bytes a pixel, top row first
};

ReferenceCoefficients ReadReferenceCoefficients(const std::vector<BYTE>& file);
// Default settings (accurate integer IDCT, fancy upsampling) as djpeg decodes; or, with
// `replicate`, chroma upsampled by replication as djpeg -nosmooth does.
ReferencePicture DecodeReference(const std::vector<BYTE>& file, bool replicate = false);

// The same coefficients, quantisation tables and sampling rewritten by libjpeg-turbo as one
// interleaved baseline scan (as jpegtran does); empty when libjpeg refuses the file.
std::vector<BYTE> TranscodeToSequential(const std::vector<BYTE>& file);

// EXPECTs that CTWJPEG decodes the file completely and that every coefficient of every block,
// padding blocks of the MCUs included, equals libjpeg-turbo's: as the blocks are decoded for a
// sequential frame, from the coefficient buffer after the last scan for a progressive one.
void ExpectSameCoefficientsAsLibjpeg(const std::vector<BYTE>& file);
