#pragma once
// Drawing: a device context with pens, brushes, fonts, text, lines,
// rectangles, polygons and pixels, mapping modes and clipping, in the
// manner the program's painting code is written. Texts are narrow, in the
// interface code page. Memory contexts draw into an image (tests, icons).
#include <memory>
#include <string>
#include <vector>

#include "wl/types.h"

namespace wl {

enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5 };
enum : int { MM_TEXT = 1, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8 };
enum : unsigned {
  TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24,
};
enum : unsigned {
  DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_VCENTER = 4, DT_BOTTOM = 8,
  DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
  DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000,
};
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { FW_NORMAL = 400, FW_BOLD = 700 };

struct TPen {
  TColor color = 0;
  int width = 1;  // 0 and 1: one device pixel at any mapping
  int style = PS_SOLID;
  TPen(TColor c = 0, int w = 1, int s = PS_SOLID) : color(c), width(w), style(s) {}
};

struct TBrush {
  TColor color = Rgb(255, 255, 255);
  bool hollow = false;
  explicit TBrush(TColor c = Rgb(255, 255, 255)) : color(c) {}
  static TBrush Hollow() { TBrush b; b.hollow = true; return b; }
};

struct TFont {
  std::string face = "DejaVu Sans";  // ASCII face name
  int height = -11;  // < 0: character height in logical units; > 0: cell height
  int weight = FW_NORMAL;
  bool italic = false, underline = false, strikeOut = false;
  int escapement = 0;  // tenths of a degree, counter-clockwise
  TFont() = default;
  TFont(const char* f, int h, int w = FW_NORMAL, bool i = false) : face(f ? f : "DejaVu Sans"), height(h), weight(w), italic(i) {}
};

struct TTextMetrics {
  int height = 0, ascent = 0, descent = 0, aveCharWidth = 0, maxCharWidth = 0, externalLeading = 0;
};

class TDC {
 public:
  virtual ~TDC();
  TDC(const TDC&) = delete;
  TDC& operator=(const TDC&) = delete;

  void SelectObject(const TPen& pen);
  void SelectObject(const TBrush& brush);
  void SelectObject(const TFont& font);
  void RestorePen();    // the black one-pixel pen
  void RestoreBrush();  // the white brush
  void RestoreFont();   // the interface font
  const TPen& GetPen() const;
  const TBrush& GetBrush() const;

  TColor SetTextColor(TColor c);
  TColor SetBkColor(TColor c);
  TColor GetTextColor() const;
  TColor GetBkColor() const;
  int SetBkMode(int mode);
  unsigned SetTextAlign(unsigned align);

  bool TextOut(int x, int y, const std::string& text);
  // Returns the text's height; with DT_CALCRECT only measures and sets the
  // rectangle's right and bottom.
  int DrawText(const std::string& text, TRect& rect, unsigned format);
  TSize GetTextExtent(const std::string& text);
  TTextMetrics GetTextMetrics();

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  TPoint GetCurrentPosition() const;
  void Rectangle(const TRect& r);
  void Ellipse(const TRect& r);
  void FillRect(const TRect& r, const TBrush& brush);
  void FrameRect(const TRect& r, const TBrush& brush);
  void Polygon(const TPoint* points, int count);
  void Polyline(const TPoint* points, int count);
  void SetPixel(int x, int y, TColor c);
  // The points, each set as SetPixel sets it.
  void SetPixels(const TPoint* points, int count, TColor c);
  // The colour at a logical point; memory contexts only (else 0xFFFFFFFF).
  TColor GetPixel(int x, int y);
  // Blends the whole picture of a memory context over the logical
  // rectangle (scaled to it), source over destination with a constant
  // source alpha of 0..255 and no per-pixel alpha. False when nothing could
  // be blended (an empty rectangle).
  bool AlphaBlend(const TRect& r, const class TMemoryDC& source, int constantAlpha);
  // Draws a picture with its top left at a logical point; `grayed` draws it
  // faded, as a disabled button's. False for an empty picture.
  bool DrawDib(TPoint at, const class TDib& dib, bool grayed = false);
  // The whole picture stretched over `rect` (a copy, no see-through).
  bool StretchDib(const TRect& rect, const class TDib& dib);

  int SetMapMode(int mode);
  int GetMapMode() const;
  void SetWindowOrg(const TPoint& p);
  void SetWindowExt(const TSize& s);
  void SetViewportOrg(const TPoint& p);
  void SetViewportExt(const TSize& s);
  TPoint GetWindowOrg() const;
  TSize GetWindowExt() const;
  TPoint GetViewportOrg() const;
  TSize GetViewportExt() const;
  TPoint LPtoDP(TPoint p) const;
  TPoint DPtoLP(TPoint p) const;

  // Clip rectangles in logical units.
  void IntersectClipRect(const TRect& r);
  void SelectClipRect(const TRect& r);
  void RemoveClip();
  TRect GetClipBox() const;

  // Saves the whole state; RestoreDC(-1) restores the last one saved.
  int SaveDC();
  bool RestoreDC(int saved = -1);

  struct Impl;
  Impl* GetImpl() const { return impl_.get(); }

 protected:
  TDC();
  std::unique_ptr<Impl> impl_;
};

// Draws into an image of its own.
class TMemoryDC : public TDC {
 public:
  TMemoryDC(int width, int height, TColor fill = Rgb(255, 255, 255));
  ~TMemoryDC() override;
  TSize GetSize() const;
  bool SavePng(const std::string& path);
  // The picture drawn so far, as a picture of its own.
  void CopyTo(class TDib& dib) const;
 private:
  struct Image;
  std::unique_ptr<Image> image_;
};

// A context on a window outside its painting: the code that invalidates
// parts of a window maps logical units to the window's pixels with it.
// What is drawn on it is discarded (a window draws in its Paint).
class TWindowDC : public TMemoryDC {
 public:
  explicit TWindowDC(const class TWindow& window);
};

// The screen's inversion over a window, as a drag's tracking bar draws it
// on a screen context: the pixels of the screen rectangle (clipped to the
// window) are shown inverted above the window and its children; inverting
// the same rectangle again puts the screen back. An empty rectangle does
// nothing.
void InvertScreenRect(const class TWindow& over, const TRect& screenRect);
// The rectangles (screen coordinates) shown inverted over the window now.
std::vector<TRect> InvertedScreenRects(const class TWindow& over);

// The interface's colours by their system index.
enum : int { COLOR_WINDOW = 5, COLOR_WINDOWTEXT = 8, COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_GRAYTEXT = 17 };
// The colours of buttons, three-dimensional edges and tips.
enum : int {
  COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16, COLOR_BTNTEXT = 18, COLOR_BTNHIGHLIGHT = 20, COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23, COLOR_INFOBK = 24,
};
TColor GetSysColor(int index);

// A picture (device-independent bitmap).
class TDib {
 public:
  TDib();
  ~TDib();
  TDib(const TDib&) = delete;
  TDib& operator=(const TDib&) = delete;
  bool LoadFile(const std::string& path);
  // This picture becomes the part `part` of `from`; false when the part
  // does not lie inside it.
  bool CopyPart(const TDib& from, const TRect& part);
  bool IsOk() const;
  int Width() const;
  int Height() const;
  TColor GetPixel(int x, int y) const;
  enum : unsigned { MapFace = 1, MapText = 2, MapShadow = 4, MapHighlight = 8 };
  // Replaces the classic interface colours (light grey face, black text,
  // dark grey shadow, white highlight) by the interface's own.
  void MapUIColors(unsigned mapFlags);
  struct Impl;
  Impl* GetImpl() const { return impl_.get(); }
 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace wl
