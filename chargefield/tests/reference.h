// Expected pictures and palettes, computed here straight from the rules of
// the picture (field formula, scan window, draw pass, overlays) and of the
// colour modes, independently of the program's own code.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace reference {

// Defaults place sphere 1 at (75, 100) with charge 30 and sphere 2 at (200, 100) with charge -10.
// sign multiplies the summed field, so -1 flips every colour between the positive and negative
// ranges.
struct Params {
  long long x1 = 75, y1 = 100, q1 = 30;
  long long x2 = 200, y2 = 100, q2 = -10;
  int sign = 1;
};

constexpr int kW = 320;
constexpr int kH = 200;
using Picture = std::vector<std::uint8_t>;  // 64000 indices, row after row
using Pal = std::array<std::uint8_t, 768>;

// Differences, squares and products are signed 32-bit integers: far-off
// positions wrap.
inline long long wrap32(long long v) {
  // Keeps the low 32 bits as a two's-complement value, so 2147483648 becomes -2147483648.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// Each difference and square wraps on its own, so for far-off points the result can be small or
// negative.
inline long long distanceSquared(long long x, long long y, long long cx, long long cy) {
  const long long dx = wrap32(x - cx), dy = wrap32(y - cy);
  return wrap32(wrap32(dx * dx) + wrap32(dy * dy));
}

inline bool inside(long long x, long long y, long long cx, long long cy) {
  // The limit of 42 keeps (6, 2), at 40, inside and puts (6, 3), at 45, outside.
  return distanceSquared(x, y, cx, cy) <= 42;
}

// The distance is rounded to a whole number before it is squared. For q = 30 and an offset of (10,
// 0), d = 10, vx = 300 / 100 = 3, and the result is 3. The sign of q is carried over to the
// result.
inline double part(long long x, long long y, long long cx, long long cy, long long q) {
  if (q == 0) return 0;
  const long long dx = wrap32(x - cx), dy = wrap32(y - cy);
  const double d = std::nearbyint(std::sqrt(static_cast<double>(distanceSquared(x, y, cx, cy))));
  const double vx = static_cast<double>(wrap32(q * dx)) / (d * d);
  const double vy = static_cast<double>(wrap32(q * dy)) / (d * d);
  const double len = std::sqrt(vx * vx + vy * vy);
  return q < 0 ? -len : len;
}

inline double value(const Params& p, long long x, long long y) {
  return p.sign * (part(x, y, p.x1, p.y1, p.q1) + part(x, y, p.x2, p.y2, p.q2));
}

// Positive n maps to 18 + n and negative n to 127 + |n|, both taken modulo 256. For example, 5
// gives 23, -5 gives 132, 100 gives 118 and -100 gives 227.
inline int index(long long n) {
  if (n == 0) return 0;
  return static_cast<int>(((n > 0 ? n + 18 : 127 - n) % 256 + 256) % 256);
}

// The 23 by 23 window sits beside the sphere with the larger |q|, and a tie goes to sphere 2. With
// the defaults, 30 beats -10, so a = 65 and b = 110, and the window covers columns 65..87 and rows
// 88..110.
inline double scan(const Params& p) {
  long long a, b;
  if (std::llabs(p.q1) > std::llabs(p.q2)) {
    a = p.x1 > 10 ? p.x1 - 10 : 0;
    b = p.y1 < 10 ? 0 : p.y1 < 190 ? p.y1 + 10 : 199;
  } else {
    a = p.x2 > 12 ? p.x2 - 11 : 0;
    b = p.y2 < 12 ? 0 : p.y2 < 188 ? p.y2 + 12 : 199;
  }
  // Starts at 0, so a window that lies wholly inside the spheres yields 0.
  double m = 0;
  for (long long x = a; x <= a + 22; ++x)
    for (long long y = b - 22; y <= b; ++y)
      if (!inside(x, y, p.x1, p.y1) && !inside(x, y, p.x2, p.y2))
        m = std::max(m, std::fabs(100 * value(p, x, y)));
  return m;
}

inline void put(Picture& pic, long long x, long long y, int c) {
  if (x >= 0 && x < kW && y >= 0 && y < kH) pic[y * kW + x] = static_cast<std::uint8_t>(c);
}

inline int colourAt(const Params& p, long long x, long long y, double max) {
  // Scales so that the window's maximum maps to 100, then truncates toward zero. A max of 0 forces
  // s = 1, which gives index 19.
  const double s = max == 0 ? 1 : 100 * (100 * value(p, x, y)) / max;
  return index(static_cast<long long>(std::trunc(s)));
}

// Draws the field at the resolution over `pic` and puts the overlays on top.
inline void draw(Picture& pic, const Params& p, bool high, double max) {
  // At low resolution, points lie 2 pixels apart in x 0..300 and y 0..200, and each point fills a
  // 2 by 2 block. put drops the rows at 200 and beyond.
  const int step = high ? 1 : 2;
  for (long long i = 0; i <= 300 / step; ++i) {
    for (long long j = 0; j <= (high ? 199 : 100); ++j) {
      const long long x = i * step, y = j * step;
      // A point inside a sphere sets only its own pixel. The rest of its block keeps whatever pic
      // already held.
      if (inside(x, y, p.x1, p.y1) || inside(x, y, p.x2, p.y2)) {
        put(pic, x, y, 0);
        continue;
      }
      const int c = colourAt(p, x, y, max);
      for (int k = 0; k < step * step; ++k) put(pic, x + k % step, y + k / step, c);
    }
  }
  for (int i = 1; i <= 29; ++i)
    for (int j = 1; j <= 19; ++j) put(pic, 10 * i, 10 * j, pic[10 * j * kW + 10 * i] == 0 ? 8 : 0);
  // This band clears field columns 299 and 300 as well.
  for (int x = 299; x <= 309; ++x)
    for (int y = 0; y < kH; ++y) put(pic, x, y, 0);
  // The scale runs from row 0 (k = 100, index 118) down to row 199 (k = -99, index 226). Row 100
  // gets 0, and k = -100 is clipped at row 200.
  for (int k = -100; k <= 100; ++k)
    for (int x = 309; x <= 319; ++x) put(pic, x, 100 - k, index(k));
  for (int x = 306; x <= 310; ++x) put(pic, x, 100, 15);
  // Marks take the centre in 16 bits.
  const auto mark = [&](long long x, long long y, long long q) {
    // The int16 cast turns 40000 into -25536. The horizontal bar is always drawn, and the vertical
    // bar is added only for q >= 0, giving a plus or a minus sign.
    const long long cx = static_cast<std::int16_t>(x), cy = static_cast<std::int16_t>(y);
    for (int d = -2; d <= 2; ++d) put(pic, cx + d, cy, 15);
    if (q >= 0)
      for (int d = -2; d <= 2; ++d) put(pic, cx, cy + d, 15);
  };
  mark(p.x1, p.y1, p.q1);
  mark(p.x2, p.y2, p.q2);
  // These two fixed marks label the positive and negative ends of the scale.
  mark(303, 15, 1);
  mark(303, 185, -1);
}

inline Picture picture(const Params& p, bool high) {
  Picture pic(kW * kH, 0);
  draw(pic, p, high, scan(p));
  return pic;
}

// --- Palettes -------------------------------------------------------------

inline void set(Pal& pal, int e, int r, int g, int b) {
  pal[3 * e] = static_cast<std::uint8_t>(r);
  pal[3 * e + 1] = static_cast<std::uint8_t>(g);
  pal[3 * e + 2] = static_cast<std::uint8_t>(b);
}
inline void copy(Pal& pal, int e, const Pal& from, int f) {
  set(pal, e, from[3 * f], from[3 * f + 1], from[3 * f + 2]);
}

// The palette of a colour mode other than 3 (which has colours of its own).
inline Pal palette(int mode, bool reversed, const Pal& bios) {
  // P and N are the first entries of the ranges that index() gives positive and negative values.
  // reversed swaps them.
  const int P = reversed ? 127 : 18, N = reversed ? 18 : 127;
  if (mode == 0) {
    Pal pal = bios;
    // Swaps entries 18..117 with 127..226.
    if (reversed)
      for (int i = 0; i <= 99; ++i) {
        copy(pal, 18 + i, bios, 127 + i);
        copy(pal, 127 + i, bios, 18 + i);
      }
    return pal;
  }
  Pal pal{};
  // Every other entry stays black, as does every entry of a mode the switch does not handle.
  for (int e : {0, 8, 15}) copy(pal, e, bios, e);
  for (int i = 0; i <= 50; ++i) {
    // a jumps from 0 to 2 at i = 21, and b jumps to 6 at i = 41.
    const int a = i > 20 ? i - 19 : 0, b = i > 40 ? i - 35 : 0;
    switch (mode) {
      case 1:
        // 17 shades of 6 entries each fill 102 entries, with the red or blue component rising from
        // 13 to 61.
        if (i <= 16)
          for (int j = 0; j <= 5; ++j) {
            set(pal, P + 6 * i + j, 3 * i + 13, 0, 0);
            set(pal, N + 6 * i + j, 0, 0, 3 * i + 13);
          }
        break;
      case 2:
        set(pal, P + 2 * i, i + 10, 5, 10);
        set(pal, P + 1 + 2 * i, i + 10, 5, 13);
        set(pal, N + 2 * i, 12, 5, i + 10);
        set(pal, N + 1 + 2 * i, 10, 4, i + 10);
        break;
      case 4:
        set(pal, P + 2 * i, i + 6, a + 5, b + 10);
        set(pal, P + 1 + 2 * i, i + 5, a + 6, b + 10);
        set(pal, N + 2 * i, a + 10, b + 5, i + 8);
        set(pal, N + 1 + 2 * i, a + 10, b + 5, i + 9);
        break;
      case 5:
        // Each pair of entries copies every second BIOS entry, starting at 19 and 128.
        copy(pal, P + 2 * i, bios, 19 + 2 * i);
        copy(pal, P + 2 * i + 1, bios, 19 + 2 * i);
        copy(pal, N + 2 * i, bios, 128 + 2 * i);
        copy(pal, N + 2 * i + 1, bios, 128 + 2 * i);
        break;
      case 6:
        // 35 repeats of three fixed colours fill 105 entries.
        if (i <= 34) {
          set(pal, P + 3 * i, 10, 5, 10);
          set(pal, P + 1 + 3 * i, 10, 0, 10);
          set(pal, P + 2 + 3 * i, 0, 5, 10);
          set(pal, N + 3 * i, 12, 5, 10);
          set(pal, N + 1 + 3 * i, 12, 0, 10);
          set(pal, N + 2 + 3 * i, 12, 5, 0);
        }
        break;
      default:
        break;
    }
  }
  return pal;
}

inline Pal rotated(const Pal& a) {
  Pal b = a;
  for (int base : {18, 127}) {
    // Each 101-entry range shifts down by one and wraps its first entry to the end. The entries
    // are read from a, so the shifts do not cascade.
    for (int k = base; k <= base + 99; ++k) copy(b, k, a, k + 1);
    copy(b, base + 100, a, base);
  }
  return b;
}

}  // namespace reference
