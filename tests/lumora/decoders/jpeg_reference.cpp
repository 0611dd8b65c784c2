/*
 * Runs the same JPEG bytes through libjpeg-turbo and through CTWJPEG so that tests can compare the
 * two. The libjpeg entry points hand ReadWithLibjpeg a callback that fills in a result; the helper
 * owns the decompressor and turns a libjpeg error into a message. On the other side,
 * DecodeCoefficients gathers the decoder's blocks in a CoefficientLog, through an observer or from
 * the progressive buffer. ExpectSameCoefficientsAsLibjpeg joins both by component, block row and
 * block column.
 */
#include "tests/lumora/decoders/jpeg_reference.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>

#include "lumora/decoders/jpeg_decoder.h"
#include "tools/lumora/trace_recorder.h"

namespace {

// `base` has to stay the first member: libjpeg only knows the jpeg_error_mgr, and OnError casts
// that pointer back to the whole struct to reach `jump` and `message`.
struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return to it, hence the jump. The message is formatted
// first, while the error's details are still in `info->err`.
void OnError(j_common_ptr info) {
  ErrorManager* manager = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  longjmp(manager->jump, 1);
}

// Drops warnings and trace output, so a file that libjpeg merely warns about still ends with `ok`
// true.
void Quiet(j_common_ptr, int) {}

// Opens `file` in libjpeg-turbo, reads its header and runs `read(info, result)`, which finishes the
// decompression. A libjpeg error jumps back here and answers the result with its message and
// `ok` still false.
template <class Result, class Read>
Result ReadWithLibjpeg(const std::vector<BYTE>& file, Read&& read) {
  Result result;
  jpeg_decompress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.emit_message = Quiet;
  // The jump target is set before the first libjpeg call that can fail. An error in any later
  // call, those inside `read` included, lands in this branch, which releases the decompressor.
  if (setjmp(errors.jump)) {
    result.error = errors.message;
    jpeg_destroy_decompress(&info);
    return result;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), file.size());
  jpeg_read_header(&info, TRUE);
  read(info, result);
  jpeg_destroy_decompress(&info);
  result.ok = true;
  return result;
}

// Every block's coefficients by component, block row and block column.
struct CoefficientLog {
  CTWJPEG* decoder = nullptr;
  std::map<std::tuple<int, int, int>, std::array<int, 64>> blocks;
  int repeats = 0;
};

// Turns the decoder's MCU and block indexes into a position in the component's block grid. With 3
// MCUs per row and 2 by 2 sampling, block 3 of MCU 4 is at row 4 / 3 * 2 + 3 / 2 = 3 and column 4
// % 3 * 2 + 3 % 2 = 3.
void LogCoefficients(void* context, int component, int mcu, int block, const int* coefficients) {
  CoefficientLog& log = *static_cast<CoefficientLog*>(context);
  const CTWJPEG& d = *log.decoder;
  const JPEGComponent& c = d.m_components[component];
  int row = mcu / d.m_nMcusPerRow * c.m_v + block / c.m_h;
  int column = mcu % d.m_nMcusPerRow * c.m_h + block % c.m_h;
  std::array<int, 64> values;
  std::copy(coefficients, coefficients + 64, values.begin());
  // `emplace` keeps the first entry for a position and answers false for a second one, so
  // `repeats` counts blocks reported more than once.
  log.repeats += !log.blocks.emplace(std::make_tuple(component, row, column), values).second;
}

CoefficientLog DecodeCoefficients(const std::vector<BYTE>& file, int& status) {
  CoefficientLog log;
  CTraceRecorder recorder;
  CTWJPEG decoder(&recorder, 0);
  // The observer needs the decoder's sampling factors and MCU count. The pointer is to a local, so
  // it is of use only until this function returns; the caller reads just `blocks` and `repeats`.
  log.decoder = &decoder;
  decoder.m_pfnCoefficientObserver = LogCoefficients;
  decoder.m_pObserverContext = &log;
  decoder.BeginDecompress();
  status = decoder.Decompress(file.data(), static_cast<LONG>(file.size()));
  if (decoder.m_bProgressive) {
    // The buffer the scans refined, read before the end releases it.
    const CTWJpegCoefficientBuffer& buffer = decoder.m_coefficients;
    for (int c = 0; c < buffer.m_nComponents; ++c) {
      for (int row = 0; row < buffer.m_nBlocksHigh[c]; ++row) {
        for (int column = 0; column < buffer.m_nBlocksWide[c]; ++column) {
          const int16_t* block = buffer.Block(c, row, column);
          std::array<int, 64> values;
          std::copy(block, block + 64, values.begin());
          // The int16_t values are widened to int to share the map with observed blocks. A
          // position already logged would keep its earlier values and would not count as a repeat.
          log.blocks.emplace(std::make_tuple(c, row, column), values);
        }
      }
    }
  }
  decoder.EndDecompress();
  return log;
}

}  // namespace

ReferenceCoefficients ReadReferenceCoefficients(const std::vector<BYTE>& file) {
  return ReadWithLibjpeg<ReferenceCoefficients>(
      file, [](jpeg_decompress_struct& info, ReferenceCoefficients& result) {
        // Reads the whole file, all scans included, without dequantising. The arrays belong to
        // `info` and go away with it, so the blocks are copied out below.
        jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
        result.width = info.image_width;
        result.height = info.image_height;
        for (int c = 0; c < info.num_components; ++c) {
          const jpeg_component_info& component = info.comp_info[c];
          ReferenceComponent out;
          out.h = component.h_samp_factor;
          out.v = component.v_samp_factor;
          // A frame of one component is coded block by block, without MCU padding.
          int roundH = info.num_components == 1 ? 1 : out.h;
          int roundV = info.num_components == 1 ? 1 : out.v;
          // Rounds up to a multiple of the sampling factor, which takes in the padding blocks of
          // the last MCU. Three blocks at a factor of 2 give (3 + 1) / 2 * 2 = 4; with a factor of
          // 1 the count is unchanged.
          out.blocksWide = (component.width_in_blocks + roundH - 1) / roundH * roundH;
          out.blocksHigh = (component.height_in_blocks + roundV - 1) / roundV * roundV;
          for (int row = 0; row < out.blocksHigh; ++row) {
            // Asks for one block row, read-only (FALSE). The pointer holds only until the next
            // access to the array, so each row is copied before the loop moves on.
            JBLOCKARRAY line = (*info.mem->access_virt_barray)(
                reinterpret_cast<j_common_ptr>(&info), arrays[c], row, 1, FALSE);
            for (int col = 0; col < out.blocksWide; ++col) {
              std::array<short, 64> block;
              for (int i = 0; i < 64; ++i) block[i] = line[0][col][i];
              out.blocks.push_back(block);
            }
          }
          result.components.push_back(out);
        }
        jpeg_finish_decompress(&info);
      });
}

std::vector<BYTE> TranscodeToSequential(const std::vector<BYTE>& file) {
  struct Output {
    bool ok = false;
    std::string error;
    std::vector<BYTE> bytes;
  };
  // An error on either the reading or the writing side leaves `bytes` empty, since they are
  // assigned only after the compressor has finished.
  Output output = ReadWithLibjpeg<Output>(file, [](jpeg_decompress_struct& info, Output& result) {
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
    jpeg_compress_struct out;
    out.err = info.err;  // an error jumps back as the decompressor's do
    jpeg_create_compress(&out);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates the memory and leaves it to the caller, hence
    // the `free` below once the bytes are copied. `buffer` and `size` are final only after
    // jpeg_finish_compress.
    jpeg_mem_dest(&out, &buffer, &size);
    // This call also resets the compressor to its defaults, so optimize_coding must be set after
    // it.
    jpeg_copy_critical_parameters(&info, &out);
    // Optimised tables take any coefficient the progressive file held.
    out.optimize_coding = TRUE;
    // Only prepares the output; the coefficients are fetched from `arrays` during
    // jpeg_finish_compress. The decompressor that owns them therefore has to be finished last.
    jpeg_write_coefficients(&out, arrays);
    jpeg_finish_compress(&out);
    result.bytes.assign(buffer, buffer + size);
    jpeg_destroy_compress(&out);
    std::free(buffer);
    jpeg_finish_decompress(&info);
  });
  return output.bytes;
}

ReferencePicture DecodeReference(const std::vector<BYTE>& file, bool replicate) {
  return ReadWithLibjpeg<ReferencePicture>(
      file, [replicate](jpeg_decompress_struct& info, ReferencePicture& result) {
        result.components = info.num_components;
        // Output settings count only between reading the header and jpeg_start_decompress. RGB
        // output makes a grey file give 3 bytes a pixel too, which the buffer size below relies
        // on.
        info.out_color_space = JCS_RGB;
        if (replicate) info.do_fancy_upsampling = FALSE;
        jpeg_start_decompress(&info);
        result.width = info.output_width;
        result.height = info.output_height;
        result.rgb.resize(static_cast<size_t>(result.width) * result.height * 3);
        // jpeg_read_scanlines advances output_scanline, so it is both the loop counter and the
        // index of the next row. At a width of 10, row 2 starts at byte 2 * 10 * 3 = 60.
        while (info.output_scanline < info.output_height) {
          JSAMPROW row =
              result.rgb.data() + static_cast<size_t>(info.output_scanline) * result.width * 3;
          jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
      });
}

// Every coefficient of every block, padding blocks of the MCUs included, equals libjpeg-turbo's.
void ExpectSameCoefficientsAsLibjpeg(const std::vector<BYTE>& file) {
  ReferenceCoefficients reference = ReadReferenceCoefficients(file);
  // A failed ASSERT leaves only this function; the calling test carries on.
  ASSERT_TRUE(reference.ok) << reference.error;
  int status = 0;
  CoefficientLog log = DecodeCoefficients(file, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(log.repeats, 0);
  size_t expectedBlocks = 0;
  int mismatches = 0;
  for (size_t c = 0; c < reference.components.size(); ++c) {
    const ReferenceComponent& component = reference.components[c];
    expectedBlocks += component.blocks.size();
    for (int row = 0; row < component.blocksHigh; ++row) {
      for (int column = 0; column < component.blocksWide; ++column) {
        auto found = log.blocks.find(std::make_tuple(static_cast<int>(c), row, column));
        if (found == log.blocks.end()) {
          ADD_FAILURE() << "component " << c << " block " << row << "," << column << " missing";
          return;
        }
        const auto& expected = component.blocks[row * component.blocksWide + column];
        for (int i = 0; i < 64; ++i) {
          // Every mismatch is counted, but only the first five are printed, so a badly wrong
          // decode does not flood the log.
          if (found->second[i] != expected[i] && ++mismatches <= 5) {
            ADD_FAILURE() << "component " << c << " block " << row << "," << column
                          << " coefficient " << i << ": " << found->second[i]
                          << " != " << expected[i];
          }
        }
      }
    }
  }
  // The loops above look up only blocks the reference has; the totals differ if the decoder logged
  // extra ones.
  EXPECT_EQ(log.blocks.size(), expectedBlocks);
  EXPECT_EQ(mismatches, 0);
}
