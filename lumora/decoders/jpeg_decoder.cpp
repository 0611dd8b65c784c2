#include "lumora/decoders/jpeg_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "lumora/decoders/jpeg_markers.h"

namespace {

int BigEndian16(const BYTE* p) { return (p[0] << 8) | p[1]; }

// What a parse step answers besides a decoder status: the parser goes on with its new state.
constexpr int kGoOn = 0;

// Every decode runs on the caller's thread unless TARNWICK_JPEG_THREADS=2 gives every sequential
// frame a worker. With the vector kernels the reconstruction is a small part of a frame, and the
// worker measured no faster than one thread (slower, where the two processors share a core),
// for twice the processor time and the ring's memory.
int WorkerModeFromEnvironment() {
  const char* value = std::getenv("TARNWICK_JPEG_THREADS");
  if (value && std::strcmp(value, "2") == 0) return CTWJPEG::kWorkerAlways;
  return CTWJPEG::kWorkerNever;
}

}  // namespace

CTWJPEG::CTWJPEG(TWImageCallback* pCallback, ULONG userData)
    : CTWStagedDecoder(pCallback, userData, kBufferSize, m_inputStorage), m_entropy(m_input) {
  OpenInput();
  m_transparentIndex = -1;
  m_repeatCount = 1;
  m_nWorkerMode = WorkerModeFromEnvironment();
}

CTWJPEG::~CTWJPEG() { FreeBuffers(); }

void CTWJPEG::FreeBuffers() {
  FreeBands();
  m_coefficients.Free();
  m_bProgressive = 0;
  for (int i = 0; i < kMaxTables; ++i) {
    delete[] m_pQuantTables[i];
    m_pQuantTables[i] = nullptr;
    delete[] m_pScaledQuantTables[i];
    m_pScaledQuantTables[i] = nullptr;
    delete m_pDcTables[i];
    m_pDcTables[i] = nullptr;
    delete m_pAcTables[i];
    m_pAcTables[i] = nullptr;
  }
  m_nComponents = 0;
}

void CTWJPEG::ResetForImage() {
  OpenInput();
  m_nSkip = 0;
  m_nParseState = kMarkerCode;
  m_nMarker = 0;
  m_bScanOpen = 0;
  m_nCurrentBlock = 0;
  m_nMcuCount = 0;
  m_nTotalMcus = 0;
  m_nRestartInterval = 0;
  m_entropy.Restart();
}

void CTWJPEG::GetUpdateRect(CRect& rect) { AdvanceUpdateRect(rect); }

int CTWJPEG::BeginDecompress() {
  FreeBuffers();
  ResetForImage();
  for (JPEGComponent& component : m_components) component = JPEGComponent();
  ResetImageFields(0);
  return TW_DECODE_MORE;
}

int CTWJPEG::EndDecompress() {
  FreeBuffers();
  return CTWStagedDecoder::EndDecompress();
}

// Bands the worker finished for MCUs delivered in this call are reported before it returns.
int CTWJPEG::Decompress(const void* pData, LONG length) {
  const int status = CTWStagedDecoder::Decompress(pData, length);
  FlushBands();
  return status;
}

// Segments and entropy-coded data as far as the buffered bytes go: 3 when more are needed, 1 at
// the end-of-image marker, 2 on error. Each state's step acts only with the bytes it needs.
int CTWJPEG::Parse() {
  for (;;) {
    int status = kGoOn;
    switch (m_nParseState) {
      case kSkipSegment:
        status = SkipSegment();
        break;
      case kDiscardData:
        status = DiscardToMarker();
        break;
      case kDataEnded:
        Consume(m_input.m_nBuffered);
        return TW_DECODE_MORE;
      case kMarkerCode:
        status = ReadMarkerCode();
        break;
      case kSegment:
        status = HandleMarker();
        break;
      default:
        status = EnterEntropyData();
        break;
    }
    if (status != kGoOn) return status;
  }
}

int CTWJPEG::SkipSegment() {
  int pass = std::min(m_input.m_nBuffered, m_nSkip);
  Consume(pass);
  m_nSkip -= pass;
  if (m_nSkip > 0) return TW_DECODE_MORE;
  m_nParseState = kMarkerCode;
  return kGoOn;
}

// Any number of fill bytes may stand before a marker code; each is read as a marker of its own.
int CTWJPEG::ReadMarkerCode() {
  if (m_input.m_nBuffered == 0) return TW_DECODE_MORE;
  m_nMarker = *m_input.m_pCursor;
  Consume(1);
  m_nParseState = kSegment;
  return kGoOn;
}

// The marker just read; a segment whose bytes are not all buffered waits in state kSegment.
int CTWJPEG::HandleMarker() {
  const int marker = m_nMarker;
  const BYTE* p = m_input.m_pCursor;
  const int available = m_input.m_nBuffered;
  // Whatever a segment changes, the bands of the MCUs before it are reported first; only a
  // restart leaves the worker going.
  if (marker < kRST0 || marker > kRST7) FlushBands();
  if (marker >= kRST0 && marker <= kRST7) {
    // A restart: the bits before the marker are padding.
    for (int i = 0; i < m_nComponents; ++i) m_components[i].m_dcPredictor = 0;
    return StartScanData();
  }
  switch (marker) {
    case 0x00:  // no marker: the entropy-coded data goes on
      m_nParseState = kEntropyData;
      return kGoOn;
    case kTEM:
    case kSOI:
    case kFill:
      m_nParseState = kMarkerCode;
      return kGoOn;
    case kSOF3:
      return Refuse("lossless JPEG is not supported");
    case kSOF9:
    case kSOF10:
    case kSOF11:
    case kSOF13:
    case kSOF14:
    case kSOF15:
      return Refuse("arithmetic-coded JPEG is not supported");
    case kEOI:
      return EndOfImage();
    case kDNL:
      if (available < 4) return TW_DECODE_MORE;
      m_height = BigEndian16(p + 2);
      // A sequential frame of no height is sized here; it still has no lines when the number is
      // 0. A progressive frame keeps its header's lines, which its coefficients were sized by.
      if (m_nComponents != 0 && !m_bProgressive) {
        if (m_height == 0) return TW_DECODE_ERROR;
        SetFrameLines(m_height);
      }
      Consume(4);
      m_nParseState = kMarkerCode;
      return kGoOn;
    case kEXP:
      if (available < 3) return TW_DECODE_MORE;
      Consume(3);
      m_nParseState = kMarkerCode;
      return kGoOn;
    default:
      break;
  }
  if (available < 2) return TW_DECODE_MORE;
  const int length = BigEndian16(p);
  switch (marker) {
    case kSOF0:
    case kSOF1:
    case kSOF2:
    case kDHT:
    case kDQT:
    case kSOS:
      return ReadSegment(length);
    case kDRI:
      if (length != 4) return PassSegment(length);
      if (available < 4) return TW_DECODE_MORE;
      m_nRestartInterval = BigEndian16(p + 2);
      return PassSegment(length);
    default:
      return PassSegment(length);
  }
}

// Any segment not read (APPn, COM, the other frame types, ...) is passed over, across calls when
// it is longer than what is buffered. Sequential frames need no restart interval: restart markers
// are honoured wherever they occur.
int CTWJPEG::PassSegment(int length) {
  if (m_input.m_nBuffered >= length) {
    Consume(length);
    m_nParseState = kMarkerCode;
    return kGoOn;
  }
  m_nSkip = length - m_input.m_nBuffered;
  Consume(m_input.m_nBuffered);
  m_nParseState = kSkipSegment;
  return TW_DECODE_MORE;
}

// SOF0, SOF1, SOF2, DHT, DQT and SOS, read in place once whole.
int CTWJPEG::ReadSegment(int length) {
  // Table readers stop at the byte after the segment, so they need it buffered too. A segment
  // that cannot fit the staging area would never be complete.
  const bool isTable = m_nMarker == kDHT || m_nMarker == kDQT;
  const int needs = isTable ? length + 1 : length;
  if (needs > kBufferSize || length < 2) return TW_DECODE_ERROR;
  if (m_input.m_nBuffered < needs) return TW_DECODE_MORE;
  const BYTE* p = m_input.m_pCursor;
  int status = TW_DECODE_MORE;
  switch (m_nMarker) {
    case kDHT:
      status = ReadHuffmanTables(p, length);
      break;
    case kDQT:
      status = ReadQuantTables(p, length);
      break;
    case kSOS:
      status = m_bProgressive ? ReadProgressiveScanHeader(p, length) : ReadScanHeader(p, length);
      if (status == TW_DECODE_MORE) status = PrepareQuantTables();
      break;
    default:
      status = ReadFrameHeader(p, length);
      if (status == TW_DECODE_MORE && m_nMarker == kSOF2) status = StartProgressiveFrame();
      if (status == TW_DECODE_MORE && WantWorker()) StartWorker();
      if (status == TW_DECODE_MORE) ReportHeader();
      break;
  }
  if (status != TW_DECODE_MORE) return status;
  Consume(length);
  if (m_nMarker != kSOS) {
    m_nParseState = kMarkerCode;
    return kGoOn;
  }
  m_bScanOpen = 1;
  return StartScanData();
}

// At a scan header and a restart marker: a new block, and the bits before were padding.
int CTWJPEG::StartScanData() {
  m_entropy.Restart();
  m_progressive.Restart();
  m_nRestartCountdown = m_nRestartInterval;
  m_bAwaitRestart = 0;
  m_nMarker = 0;
  m_nParseState = kEntropyData;
  return kGoOn;
}

// Decodes entropy-coded data as far as the buffered bytes go; the next call continues it. A
// marker met in the data, or the end of the frame, hands back to marker reading.
int CTWJPEG::EnterEntropyData() {
  // Entropy-coded data without a scan of the frame, or after the frame's last MCU, has nothing to
  // fill; it is passed over up to the next marker.
  if (!m_bScanOpen || FrameComplete()) {
    m_nParseState = kDiscardData;
    return kGoOn;
  }
  const int result = m_bProgressive ? DecodeScanBlocks() : DecodeBlocks();
  if (result == CTWJpegEntropyDecoder::kInputEnded) return TW_DECODE_MORE;
  m_nParseState = FrameComplete() || m_bAwaitRestart ? kDiscardData : kMarkerCode;
  return kGoOn;
}

// Only a frame whose every MCU was decoded is complete at the end-of-image marker. Before that the
// image ends as if the data had ended there: no completion, and nothing after it is decoded. A
// frame of no height that no DNL segment sized has no image to show.
int CTWJPEG::EndOfImage() {
  if (m_nComponents != 0 && m_height == 0) return TW_DECODE_ERROR;
  // A progressive scan that ended early still shows what it decoded.
  if (m_bProgressive && m_bPictureChanged) ReconstructPicture();
  if (m_nComponents == 0 || !FrameComplete()) {
    m_nParseState = kDataEnded;
    return kGoOn;
  }
  ReportComplete();
  return TW_DECODE_COMPLETE;
}

void CTWJPEG::SetFrameLines(int lines) {
  m_nTotalMcus = ((lines + m_nMcuHeight - 1) / m_nMcuHeight) * m_nMcusPerRow;
}

// Passes bytes up to the 0xFF of the next marker.
int CTWJPEG::DiscardToMarker() {
  while (m_input.m_nBuffered > 0) {
    const BYTE* p = m_input.m_pCursor;
    if (*p == 0xFF) {
      if (m_input.m_nBuffered < 2) return TW_DECODE_MORE;
      if (p[1] != 0x00) {
        m_nParseState = kMarkerCode;
        return kGoOn;
      }
      Consume(2);
      continue;
    }
    Consume(1);
  }
  return TW_DECODE_MORE;
}

int CTWJPEG::ReadFrameHeader(const BYTE* p, int length) {
  if (length < 8) return TW_DECODE_ERROR;
  const int count = p[7];
  if (count < 1 || count > kMaxComponents || length < 8 + 3 * count) return TW_DECODE_ERROR;
  const int height = BigEndian16(p + 3);
  const int width = BigEndian16(p + 5);
  if (width == 0 || width > kTWMaxImageDimension || height > kTWMaxImageDimension) {
    return TW_DECODE_ERROR;
  }
  // A later frame header starts a new image.
  FreeBands();
  m_coefficients.Free();
  m_bProgressive = 0;
  m_nComponents = 0;
  m_bScanOpen = 0;
  m_nCurrentBlock = 0;
  m_nMcuCount = 0;
  m_entropy.StartBlock();
  m_firstRow = 0;
  m_updateRect.SetRectEmpty();

  int blocks = 0;
  int largestH = 0, largestV = 0;
  for (int i = 0; i < count; ++i) {
    const BYTE* c = p + 8 + 3 * i;
    JPEGComponent& component = m_components[i];
    component.m_id = c[0];
    component.m_index = static_cast<BYTE>(i);
    component.m_h = c[1] >> 4;
    component.m_v = c[1] & 15;
    component.m_tq = c[2];
    if (component.m_h < 1 || component.m_h > 4 || component.m_v < 1 || component.m_v > 4 ||
        component.m_tq >= kMaxTables) {
      return TW_DECODE_ERROR;
    }
    // A frame of one component is coded in single blocks whatever its factors say (T.81 A.2.2).
    if (count == 1) component.m_h = component.m_v = 1;
    component.m_dcPredictor = 0;
    component.m_firstBlock = blocks;
    largestH = std::max<int>(largestH, component.m_h);
    largestV = std::max<int>(largestV, component.m_v);
    int own = component.m_h * component.m_v;
    if (blocks + own > kMaxBlocksPerMcu) return TW_DECODE_ERROR;
    for (int b = 0; b < own; ++b) m_blockMap[blocks++] = static_cast<BYTE>(i);
  }
  m_nBlocksPerMcu = static_cast<BYTE>(blocks);
  m_nMcuWidth = 8 * largestH;
  m_nMcuHeight = 8 * largestV;
  m_nMcusPerRow = (width + m_nMcuWidth - 1) / m_nMcuWidth;
  // A height of 0 is left to a DNL segment after the scan; until it comes the frame may have as
  // many lines as a DNL can name, so that the MCU and line counters stay bounded.
  SetFrameLines(height != 0 ? height : 0xFFFF);

  const int stride = (3 * width + 3) & ~3;
  if (!StartBands(count, width, stride)) return TW_DECODE_ERROR;
  m_nComponents = static_cast<BYTE>(count);
  m_height = height;
  m_width = width;
  m_updateRect.right = width;
  m_bitsPerPixel = 24;
  m_stride = stride;
  m_rowCount = m_nMcuHeight;
  return TW_DECODE_MORE;
}

int CTWJPEG::ReadQuantTables(const BYTE* p, int length) {
  int pos = 2;
  while (pos < length && p[pos] != 0xFF) {
    const int precision = p[pos] >> 4;
    const int number = p[pos] & 15;
    const int size = precision == 0 ? 64 : 128;
    if (number >= kMaxTables || pos + 1 + size > length) return TW_DECODE_ERROR;
    if (!m_pQuantTables[number]) {
      m_pQuantTables[number] = new (std::nothrow) WORD[64];
      if (!m_pQuantTables[number]) return TW_DECODE_ERROR;
    }
    const BYTE* values = p + pos + 1;
    for (int i = 0; i < 64; ++i) {
      m_pQuantTables[number][i] =
          static_cast<WORD>(precision == 0 ? values[i] : BigEndian16(values + 2 * i));
    }
    pos += 1 + size;
  }
  return TW_DECODE_MORE;
}

int CTWJPEG::ReadHuffmanTables(const BYTE* p, int length) {
  int pos = 2;
  while (pos < length && p[pos] != 0xFF) {
    const bool isDc = (p[pos] >> 4) == 0;
    const int number = p[pos] & 15;
    if (number >= kMaxTables || pos + 17 > length) return TW_DECODE_ERROR;
    const BYTE* bits = p + pos + 1;
    int count = 0;
    for (int l = 0; l < 16; ++l) count += bits[l];
    if (count > 256 || pos + 17 + count > length) return TW_DECODE_ERROR;
    const BYTE* symbols = bits + 16;
    // A DC difference has at most 15 bits (T.81 F.1.2.1); a larger size cannot be read.
    if (isDc) {
      for (int i = 0; i < count; ++i) {
        if (symbols[i] > 15) return TW_DECODE_ERROR;
      }
    }
    JPEGHuffTable*& table = isDc ? m_pDcTables[number] : m_pAcTables[number];
    if (!table) {
      table = new (std::nothrow) JPEGHuffTable;
      if (!table) return TW_DECODE_ERROR;
    }
    table->Build(bits, symbols, isDc ? JPEGHuffTable::kDcUse : JPEGHuffTable::kAcUse);
    pos += 17 + count;
  }
  return TW_DECODE_MORE;
}

// The scan's component selectors, in frame order, each giving its component the table numbers;
// the search for the next one starts `advance` past the last one found. False when a selector
// names no component of the frame.
bool CTWJPEG::ReadScanComponents(const BYTE* selectors, int count, int advance, int* components) {
  int from = 0;
  for (int i = 0; i < count; ++i) {
    const BYTE* s = selectors + 2 * i;
    int found = from;
    while (found < m_nComponents && m_components[found].m_id != s[0]) ++found;
    if (found == m_nComponents) return false;
    m_components[found].m_td = s[1] >> 4;
    m_components[found].m_ta = s[1] & 15;
    components[i] = found;
    from = found + advance;
  }
  return true;
}

int CTWJPEG::ReadScanHeader(const BYTE* p, int length) {
  if (m_nComponents == 0 || length < 3) return TW_DECODE_ERROR;
  const int count = p[2];
  if (count < 1 || count > kMaxComponents || length < 3 + 2 * count) return TW_DECODE_ERROR;
  int components[kMaxComponents];
  if (!ReadScanComponents(p + 3, count, 0, components)) return TW_DECODE_ERROR;
  // Every block of the MCU is decoded with its component's tables; all must exist.
  for (int i = 0; i < m_nComponents; ++i) {
    const JPEGComponent& component = m_components[i];
    if (component.m_td >= kMaxTables || component.m_ta >= kMaxTables ||
        !m_pDcTables[component.m_td] || !m_pAcTables[component.m_ta] ||
        (!m_pQuantTables[component.m_tq] && !m_pScaledQuantTables[component.m_tq])) {
      return TW_DECODE_ERROR;
    }
  }
  return TW_DECODE_MORE;
}

// Decodes blocks until the input runs out or a marker or the end of the frame stops the data, and
// answers which (CTWJpegEntropyDecoder::kInputEnded or kMarkerMet).
int CTWJPEG::DecodeBlocks() {
  for (;;) {
    m_nCurrentComponent = m_blockMap[m_nCurrentBlock];
    JPEGComponent& component = m_components[m_nCurrentComponent];
    int result = m_entropy.DecodeBlock(*m_pDcTables[component.m_td], *m_pAcTables[component.m_ta],
                                       component.m_dcPredictor);
    if (result != CTWJpegEntropyDecoder::kBlockDone) return result;
    FinishBlock();
    if (FrameComplete()) {
      // The frame's last MCU ends the data; what is left in the bit buffer is padding.
      m_entropy.m_bits.Drop();
      return CTWJpegEntropyDecoder::kMarkerMet;
    }
  }
}

void CTWJPEG::FinishBlock() {
  if (m_pfnCoefficientObserver) {
    const JPEGComponent& component = m_components[m_nCurrentComponent];
    m_pfnCoefficientObserver(m_pObserverContext, m_nCurrentComponent, m_nMcuCount,
                             m_nCurrentBlock - component.m_firstBlock, m_entropy.m_block);
  }
  HandBlock();
  m_nCurrentBlock = static_cast<BYTE>((m_nCurrentBlock + 1) % m_nBlocksPerMcu);
  if (m_nCurrentBlock == 0) FinishMcu();
}
