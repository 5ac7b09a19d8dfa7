// The 16-colour graphics adapter behind a BGI-style graphics library:
// 640 x 350 pixels, 16 colours, two pages. Names and result codes follow
// the library the programs were written against.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace graph {

constexpr int kWidth = 640;
constexpr int kHeight = 350;
constexpr int kPages = 2;

// Drivers and modes.
constexpr int DETECT = 0;
constexpr int VGA = 9;
constexpr int VGAMED = 1;  // 640 x 350, 16 colours, two pages

// graphresult codes.
constexpr int grOk = 0;
constexpr int grNoInitGraph = -1;
constexpr int grNotDetected = -2;
constexpr int grFileNotFound = -3;
constexpr int grInvalidDriver = -4;
constexpr int grNoLoadMem = -5;
constexpr int grNoScanMem = -6;
constexpr int grNoFloodMem = -7;
constexpr int grNoFontMem = -9;
constexpr int grInvalidDeviceNum = -15;
constexpr int grInvalidVersion = -18;
constexpr int grError = -11;
constexpr int grIOerror = -12;
constexpr int grFontNotFound = -8;
constexpr int grInvalidFont = -13;
constexpr int grInvalidFontNum = -14;
constexpr int grInvalidMode = -10;

// Line styles and widths.
constexpr int SolidLn = 0;
constexpr int DottedLn = 1;
constexpr int CenterLn = 2;
constexpr int DashedLn = 3;
constexpr int UserBitLn = 4;
constexpr int NormWidth = 1;
constexpr int ThickWidth = 3;

// Fill styles (only these two are provided).
constexpr int EmptyFill = 0;
constexpr int SolidFill = 1;

// Fonts and directions.
constexpr int DefaultFont = 0;     // 8 x 8 bitmap font
constexpr int TriplexScrFont = 7;  // stroked script font, file "tscr.chr"
constexpr int HorizDir = 0;

// File names in the driver directory.
inline constexpr std::string_view kDriverFileName = "egavga.bgi";
inline constexpr std::string_view kScriptFontFileName = "tscr.chr";

// The driver descriptor built into the program (the same bytes as the
// file "egavga.bgi"), for registerbgidriver.
const void* builtInVgaDriver();

int registerbgidriver(const void* driver);                      // driver number (>= 0) or an error
void initgraph(int& driver, int& mode, std::string_view path);  // path in DOS form
int graphresult();                    // the last result; reading it resets it to grOk
std::string grapherrormsg(int code);  // German message, code page 437
void closegraph();                    // back to text mode 3

void setactivepage(int page);
void setvisualpage(int page);
int getactivepage();
int getvisualpage();
void cleardevice();  // clears the active page to colour 0
void setcolor(int colour);
int getcolor();
void setlinestyle(int style, unsigned pattern, int thickness);
void line(int x1, int y1, int x2, int y2);
void circle(int x, int y, int radius);
void setfillstyle(int pattern, int colour);
void bar(int x1, int y1, int x2, int y2);  // inclusive corners, no outline
void putpixel(int x, int y, int colour);
int getpixel(int x, int y);  // of the active page; 0 outside
void settextstyle(int font, int direction, int size);
void outtextxy(int x, int y, std::string_view text);  // code page 437, top-left placement
int textwidth(std::string_view text);
int textheight(std::string_view text);
int getmaxx();
int getmaxy();

// The pages' pixels (colour numbers 0..15), for snapshots and front ends.
const std::uint8_t* pagePixels(int page);  // kWidth * kHeight bytes

}  // namespace graph
