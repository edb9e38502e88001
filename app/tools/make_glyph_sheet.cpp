// Draws the glyph sheet of the transparent painter and writes it as a 24-bit BMP file.
//
// The sheet is 72 x 198 pixels on magenta (the transparency key). Four columns of square cells
// stacked from the top: x 0-12 check boxes (13 px cells), x 16-31 check boxes (16 px), x 32-44
// radio buttons (13 px), x 48-63 radio buttons (16 px). Check-box columns hold 12 states
// (unchecked, checked, mixed; each normal, hot, pressed, disabled), radio columns 8 (unselected,
// selected; the same four each). Check-box cells are opaque squares; radio cells keep magenta
// outside the circle. A scale of 2 draws the same sheet at twice the pixels (144 x 396), for
// screens of two device pixels per pixel. Usage: make_glyph_sheet <output.bmp> [scale]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

constexpr int kWidth = 72;
constexpr int kHeight = 198;
constexpr int kPixelOffset = 54;

struct Rgb {
  std::uint8_t r, g, b;
};

constexpr Rgb kMagenta{0xFF, 0x00, 0xFF};
constexpr Rgb kBorder{0x33, 0x5C, 0x85};
constexpr Rgb kBorderDisabled{0xA0, 0xA0, 0xA0};
constexpr Rgb kMark{0x1E, 0x6B, 0x2E};
constexpr Rgb kMarkDisabled{0x90, 0x90, 0x90};
// Fill of the four states: normal, hot, pressed, disabled.
constexpr Rgb kFill[4] = {{0xFF, 0xFF, 0xFF}, {0xE3, 0xF1, 0xFC}, {0xC4, 0xDD, 0xF2}, {0xE6, 0xE6, 0xE6}};

enum class Mark { none, check, mixed, dot };

// Cells are given in the sheet's own pixels; the sheet draws them `scale` times larger.
class Sheet {
 public:
  explicit Sheet(int scale)
      : scale_(scale), width_(kWidth * scale), height_(kHeight * scale), pixels_(width_ * height_, kMagenta) {}

  void set(int x, int y, Rgb c) {
    if (x >= 0 && x < width_ && y >= 0 && y < height_) pixels_[y * width_ + x] = c;
  }

  void checkCell(int left, int top, int size, int state, Mark mark) {
    const bool disabled = state == 3;
    left *= scale_;
    top *= scale_;
    const int pixels = size * scale_;
    for (int y = 0; y < pixels; ++y) {
      for (int x = 0; x < pixels; ++x) {
        const bool edge = x < scale_ || y < scale_ || x >= pixels - scale_ || y >= pixels - scale_;
        set(left + x, top + y, edge ? (disabled ? kBorderDisabled : kBorder) : kFill[state]);
      }
    }
    const Rgb ink = disabled ? kMarkDisabled : kMark;
    if (mark == Mark::check) {
      // A tick: down-right from about a third of the cell, then up-right to the far corner.
      const double s = pixels / 13.0;
      for (double t = 0; t <= 1.0; t += 0.02 / scale_) {
        plotThick(left + (3 + 2 * t) * s, top + (6 + 2.5 * t) * s, ink);
        plotThick(left + (5 + 4 * t) * s, top + (8.5 - 5 * t) * s, ink);
      }
    } else if (mark == Mark::mixed) {
      for (int y = (size / 4 + 1) * scale_; y < (size - size / 4 - 1) * scale_; ++y)
        for (int x = (size / 4 + 1) * scale_; x < (size - size / 4 - 1) * scale_; ++x) set(left + x, top + y, ink);
    }
  }

  void radioCell(int left, int top, int size, int state, bool selected) {
    const bool disabled = state == 3;
    left *= scale_;
    top *= scale_;
    const int pixels = size * scale_;
    const double c = (pixels - 1) / 2.0;
    const double r = pixels / 2.0 - 0.2 * scale_;
    for (int y = 0; y < pixels; ++y) {
      for (int x = 0; x < pixels; ++x) {
        const double d = std::hypot(x - c, y - c);
        if (d > r) continue;  // stays magenta
        Rgb colour = d > r - 1.2 * scale_ ? (disabled ? kBorderDisabled : kBorder) : kFill[state];
        if (selected && d < pixels / 4.5) colour = disabled ? kMarkDisabled : kMark;
        set(left + x, top + y, colour);
      }
    }
  }

  bool write(const char* path) const {
    const int rowStride = (width_ * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> file(kPixelOffset + rowStride * height_, 0);
    auto put16 = [&](int at, std::uint32_t v) {
      file[at] = v & 0xFF;
      file[at + 1] = (v >> 8) & 0xFF;
    };
    auto put32 = [&](int at, std::uint32_t v) {
      put16(at, v & 0xFFFF);
      put16(at + 2, v >> 16);
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, kPixelOffset);
    put32(14, 40);  // information header size
    put32(18, static_cast<std::uint32_t>(width_));
    put32(22, static_cast<std::uint32_t>(height_));  // positive: rows bottom-up
    put16(26, 1);                                    // planes
    put16(28, 24);                                   // bits per pixel
    put32(30, 0);                                    // no compression
    put32(34, static_cast<std::uint32_t>(rowStride * height_));
    put32(38, 2835);  // 72 dpi
    put32(42, 2835);
    for (int y = 0; y < height_; ++y) {
      const int fileRow = height_ - 1 - y;
      for (int x = 0; x < width_; ++x) {
        const Rgb c = pixels_[y * width_ + x];
        const int at = kPixelOffset + fileRow * rowStride + x * 3;
        file[at] = c.b;
        file[at + 1] = c.g;
        file[at + 2] = c.r;
      }
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
  }

 private:
  // A dot of the tick: `scale` pixels wide, twice that high.
  void plotThick(double x, double y, Rgb c) {
    const int ix = static_cast<int>(std::lround(x));
    const int iy = static_cast<int>(std::lround(y));
    for (int dx = 0; dx < scale_; ++dx)
      for (int dy = 0; dy < 2 * scale_; ++dy) set(ix + dx, iy + dy, c);
  }

  const int scale_;
  const int width_;
  const int height_;
  std::vector<Rgb> pixels_;
};

}  // namespace

int main(int argc, char** argv) {
  const int scale = argc == 3 ? std::atoi(argv[2]) : 1;
  if ((argc != 2 && argc != 3) || scale < 1 || scale > 4) {
    std::fprintf(stderr, "usage: %s <output.bmp> [scale 1-4]\n", argv[0]);
    return 2;
  }
  Sheet sheet(scale);
  const Mark checkMarks[3] = {Mark::none, Mark::check, Mark::mixed};
  for (const auto& [left, size] : {std::pair{0, 13}, std::pair{16, 16}}) {
    for (int i = 0; i < 12; ++i) sheet.checkCell(left, i * size, size, i % 4, checkMarks[i / 4]);
  }
  for (const auto& [left, size] : {std::pair{32, 13}, std::pair{48, 16}}) {
    for (int i = 0; i < 8; ++i) sheet.radioCell(left, i * size, size, i % 4, i >= 4);
  }
  return sheet.write(argv[1]) ? 0 : 1;
}
