// Decodes FILE of MIME-TYPE through the image stream into an offscreen window, as a program using
// the installed library would, and prints the image's size and the colour of its top left pixel.
// Usage: lumora_consumer MIME-TYPE FILE
#include <cstdio>
#include <vector>

#include "lumora/framework/image_stream.h"
#include "platform/win32.h"

namespace {

const UINT kImageCreated = WM_USER + 1;

// Takes the image's size when the stream has made the display image.
class CImageWindow : public CWnd {
 public:
  explicit CImageWindow(CTWImageStream& stream) : m_stream(stream) {}

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    int size[2];
    if (message == kImageCreated && m_stream.GetImageSize(size)) SetClientSize(size[0], size[1]);
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  CTWImageStream& m_stream;
};

bool LoadBytes(const char* path, std::vector<BYTE>& data) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  BYTE block[4096];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0)
    data.insert(data.end(), block, block + n);
  std::fclose(file);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<BYTE> data;
  if (argc != 3 || !LoadBytes(argv[2], data)) {
    std::fprintf(stderr, "usage: lumora_consumer MIME-TYPE FILE\n");
    return 2;
  }
  CTWImageStream stream;
  CImageWindow window(stream);
  if (!window.CreateOffscreen(1, 1)) return 1;
  CString mimeType(argv[1]);
  if (stream.BeginDecompress(&mimeType, &window, kImageCreated, TRUE) != 0) return 1;
  int result = stream.Decompress(data.data(), static_cast<LONG>(data.size()));
  stream.EndDecompress();
  int size[2];
  if (result < 0 || !stream.GetImageSize(size)) return 1;
  CDC* dc = window.GetDC();
  COLORREF corner = dc->GetPixel(0, 0);
  window.ReleaseDC(dc);
  std::printf("%dx%d %06X\n", size[0], size[1], static_cast<unsigned>(corner));
  return 0;
}
