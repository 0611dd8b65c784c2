/*
 * Turns command-line options such as "--rotate 90" into a list of operations and later runs that
 * list on a document. ParsePictureOperation finds the option in s_operations and lets ParseValue
 * check the text and fill the operation's fields, so bad values are refused before any picture is
 * touched. ApplyPictureOperations then passes each entry to ApplyOne, which reads the fields that
 * belong to its kind. The fields' meaning depends on the kind, so ParseValue and ApplyOne must
 * change together.
 */
#include "tools/lumora/picture_operations.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/lumora/document_files.h"

namespace {

struct OperationName {
  const char* option;
  CPictureOperation::Kind kind;
  bool bValued;
};

// bValued decides whether the parser demands a value or refuses one. A new operation needs a row
// here and a case in ApplyOne, and one in ParseValue if it takes a value.
const OperationName s_operations[] = {
    {"--invert", CPictureOperation::Invert, false},
    {"--flip", CPictureOperation::Flip, false},
    {"--reverse", CPictureOperation::Reverse, false},
    {"--rotate", CPictureOperation::Rotate, true},
    {"--gamma", CPictureOperation::Gamma, true},
    {"--contrast", CPictureOperation::Contrast, true},
    {"--intensity", CPictureOperation::Intensity, true},
    {"--hue", CPictureOperation::Hue, true},
    {"--saturation", CPictureOperation::Saturation, true},
    {"--dither", CPictureOperation::Dither, true},
    {"--fill", CPictureOperation::Fill, true},
    {"--merge", CPictureOperation::Merge, true},
};

// Accepts a sign, and leaves the result untouched on failure. The callers' limits all fit in an
// int, so the cast loses nothing.
bool ParseInt(const std::string& text, long low, long high, int& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long parsed = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  value = int(parsed);
  return true;
}

// "A,B" or "A,B,C,D" of whole numbers.
bool ParseInts(const std::string& text, int count, int* values) {
  size_t start = 0;
  for (int i = 0; i < count; ++i) {
    size_t comma = text.find(',', start);
    bool last = i + 1 == count;
    // A comma must follow every number but the last. With a count of 2, "5" fails at the first
    // number for want of a comma and "5,6,7" fails at the second for having one.
    if (last != (comma == std::string::npos)) return false;
    std::string part = text.substr(start, last ? std::string::npos : comma - start);
    if (!ParseInt(part, -1000000, 1000000, values[i])) return false;
    // After the last number comma is npos and this wraps to 0, which is harmless as the loop ends
    // there.
    start = comma + 1;
  }
  return true;
}

// Splits "VALUE[SEP REST]".
std::string Before(const std::string& text, char sep, std::string& rest) {
  // Splits at the first separator. A missing separator and one with nothing after it both give an
  // empty rest, so "90:" reads like "90".
  size_t at = text.find(sep);
  rest = at == std::string::npos ? std::string() : text.substr(at + 1);
  return at == std::string::npos ? text : text.substr(0, at);
}

bool ParseValue(CPictureOperation& op, const std::string& text, std::string& error) {
  std::string rest;
  switch (op.kind) {
    case CPictureOperation::Rotate: {
      std::string angle = Before(text, ':', rest);
      if (!ParseInt(angle, -360000, 360000, op.value) || (!rest.empty() && rest != "resize")) {
        error = "--rotate wants DEGREES or DEGREES:resize";
        return false;
      }
      // "90:resize" gives value 90 and extra 1; plain "90" gives extra 0.
      op.extra = rest == "resize";
      return true;
    }
    case CPictureOperation::Gamma:
      if (ParseInt(text, 1, 100000, op.value)) return true;
      error = "--gamma wants hundredths from 1 (100 leaves the picture as it is)";
      return false;
    case CPictureOperation::Hue:
      if (ParseInt(text, -360, 360, op.value)) return true;
      error = "--hue wants degrees from -360 to 360";
      return false;
    case CPictureOperation::Contrast:
    case CPictureOperation::Intensity:
    case CPictureOperation::Saturation:
      if (ParseInt(text, -1000, 1000, op.value)) return true;
      error = op.option + " wants a value from -1000 to 1000";
      return false;
    case CPictureOperation::Dither: {
      std::string bits = Before(text, ':', rest);
      // The empty name matches when no method was given, and its 0 makes ApplyOne call OpDither
      // instead of OpDitherMethod.
      const struct {
        const char* name;
        int method;
      } methods[] = {{"", 0},
                     {"nearest", TW_DITHER_NEAREST},
                     {"diffuse", TW_DITHER_DIFFUSE},
                     {"optimised", TW_DITHER_OPTIMISED},
                     {"optimized", TW_DITHER_OPTIMISED}};
      bool known = false;
      for (auto m : methods)
        if (rest == m.name) known = true, op.extra = m.method;
      if (!known || !ParseInt(bits, 1, 32, op.value)) {
        error = "--dither wants BITS or BITS:nearest|diffuse|optimised";
        return false;
      }
      return true;
    }
    case CPictureOperation::Fill: {
      std::string colour = Before(text, '@', rest);
      int box[4];
      // The length and digit checks come before strtoul, which by itself would also take a sign,
      // blanks or a "0x" prefix.
      if (colour.size() != 6 ||
          colour.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos ||
          (!rest.empty() && !ParseInts(rest, 4, box))) {
        error = "--fill wants RRGGBB or RRGGBB@X,Y,W,H";
        return false;
      }
      unsigned long rgb = std::strtoul(colour.c_str(), nullptr, 16);
      // The text has red first while a COLORREF keeps red in its low byte, so the parts are taken
      // out and repacked: FF8000 gives red 255, green 128, blue 0.
      op.colour = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
      op.bRect = !rest.empty();
      if (op.bRect) op.rect = RECT{box[0], box[1], box[2], box[3]};
      return true;
    }
    case CPictureOperation::Merge: {
      op.file = Before(text, '@', rest);
      // Without "@X,Y" the point stays at 0,0.
      int point[2] = {0, 0};
      if (op.file.empty() || (!rest.empty() && !ParseInts(rest, 2, point))) {
        error = "--merge wants FILE or FILE@X,Y";
        return false;
      }
      op.at = POINT{point[0], point[1]};
      return true;
    }
    // Invert, Flip and Reverse arrive here with no value to check.
    default:
      return true;
  }
}

// Returns a graphics result code. Only a merge whose file cannot be loaded also fills in error and
// exit; for other failures error stays empty and the caller words the reason from the code.
int ApplyOne(CTWGraphics& document, const CPictureOperation& op, std::string& error, int& exit) {
  switch (op.kind) {
    case CPictureOperation::Invert:
      return document.OpInvert();
    case CPictureOperation::Flip:
      return document.OpFlip();
    case CPictureOperation::Reverse:
      return document.OpReverse();
    case CPictureOperation::Rotate:
      return document.OpRotate(op.value, op.extra);
    case CPictureOperation::Gamma:
      return document.OpGamma(UINT(op.value));
    case CPictureOperation::Contrast:
      return document.OpContrast(op.value);
    case CPictureOperation::Intensity:
      return document.OpIntensity(op.value);
    case CPictureOperation::Hue:
      return document.OpHue(op.value);
    case CPictureOperation::Saturation:
      return document.OpSaturation(op.value);
    case CPictureOperation::Dither:
      return op.extra ? document.OpDitherMethod(op.value, TWDitherMethod(op.extra))
                      : document.OpDither(op.value, 0, nullptr);
    case CPictureOperation::Fill:
      if (op.bRect)
        document.SetColor(op.rect.left, op.rect.top, op.rect.right, op.rect.bottom, op.colour);
      else
        document.SetColor(op.colour);
      return TW_GRAPHICS_OK;
    case CPictureOperation::Merge: {
      // The second picture is loaded when the operation runs, not when it is parsed, so a missing
      // file shows up only after the earlier operations have been applied. It lives until the
      // merge has returned.
      CTWGraphics source;
      if (!LoadDocument(source, op.file, error, exit)) {
        error = op.file + ": " + error;
        return TW_GRAPHICS_FAILED;
      }
      POINT at = op.at;
      return document.MergeImage(&source, nullptr, &at);
    }
  }
  return TW_GRAPHICS_FAILED;
}

}  // namespace

// On success i rests on the last argument used, so the caller's loop still has to step once:
// "--rotate 90" with i at 3 leaves it at 4. Since an unrelated argument returns false without
// touching error, the caller needs error empty beforehand to tell the two kinds of false apart.
bool ParsePictureOperation(int argc, char** argv, int& i, std::vector<CPictureOperation>& ops,
                           std::string& error) {
  std::string arg = argv[i];
  std::string value;
  bool inlineValue = false;
  size_t equals = arg.find('=');
  if (equals != std::string::npos) {
    value = arg.substr(equals + 1);
    arg = arg.substr(0, equals);
    inlineValue = true;
  }
  for (const OperationName& name : s_operations) {
    if (arg != name.option) continue;
    if (name.bValued && !inlineValue) {
      if (i + 1 >= argc) {
        error = "option " + arg + " needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like, which lets "--contrast -20" through.
      value = argv[++i];
    } else if (!name.bValued && inlineValue) {
      error = "option " + arg + " takes no value";
      return false;
    }
    CPictureOperation op;
    op.option = arg;
    op.kind = name.kind;
    if (!ParseValue(op, value, error)) return false;
    // Added only once the value has parsed, so a refused option leaves the list as it was.
    ops.push_back(op);
    return true;
  }
  return false;
}

// Operations done before a failing one stay applied to the document; nothing is rolled back.
bool ApplyPictureOperations(CTWGraphics& document, const std::vector<CPictureOperation>& ops,
                            std::string& error, int& exit) {
  for (const CPictureOperation& op : ops) {
    error.clear();
    // A default for the step, which a failed merge load may replace.
    exit = TW_EXIT_DATA;
    int result = ApplyOne(document, op, error, exit);
    if (result == TW_GRAPHICS_OK) continue;
    // An error already set came from loading the merge file and names that file, so it is kept
    // along with its exit status.
    if (error.empty()) {
      error = op.option + ": " + ResultReason(result);
      exit = ResultExit(result);
    }
    return false;
  }
  return true;
}
