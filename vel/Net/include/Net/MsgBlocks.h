#pragma once
// The message blocks that the teacher's server sends to the workstations of
// a station (network sub-kind 100): a text and a caption, and for the
// rolling-unit variants the unit (and the record store record) the message
// is about.
//
// Packed form, little-endian: i32 kind, the variant's extra words (kind 2:
// the unit; kind 3: the record, then the unit), the text with its zero, the
// caption with its zero. An empty caption is left out; an empty text is
// left out when no caption follows, and written as one zero byte when one
// does (so that the caption does not arrive as the text). A block whose
// texts are both empty packs to nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qzlib/ByteImage.h"

class CBaseMsgBlock {
 public:
  virtual ~CBaseMsgBlock() = default;
  int32_t kind = 0;  // 0: an unpacking that found no data
  std::string caption;
  std::string text;

  // The bytes of the packed form; empty when both texts are empty.
  std::vector<uint8_t> Pack() const;
  // Rebuilds the block from the packed bytes. Texts end at their zero or at
  // the end of the bytes; without a caption the drivers' default caption of
  // the language pack is taken.
  void Unpack(const uint8_t* data, size_t size);
  virtual void Show() const = 0;

 protected:
  CBaseMsgBlock(int32_t k, std::string t, std::string c) : kind(k), caption(std::move(c)), text(std::move(t)) {}
  // The variant's words after the kind: one list, both ways.
  virtual size_t ExtraSize() const = 0;
  virtual void WriteExtra(qz::ByteWriter& w) const = 0;
  virtual void ReadExtra(qz::ByteReader& r) = 0;
};

// Kind 1: a text for the station's operator, shown in a timed box.
class CTxtMsgBlock : public CBaseMsgBlock {
 public:
  CTxtMsgBlock(std::string text = {}, std::string caption = {})
      : CBaseMsgBlock(1, std::move(text), std::move(caption)) {}
  void Show() const override;

 protected:
  size_t ExtraSize() const override { return 0; }
  void WriteExtra(qz::ByteWriter&) const override {}
  void ReadExtra(qz::ByteReader&) override {}
};

// Kind 2: a message about rolling unit `value`.
class CPeMsgBlock : public CBaseMsgBlock {
 public:
  CPeMsgBlock(int32_t k = 2, int32_t unit = 0, std::string text = {}, std::string caption = {})
      : CBaseMsgBlock(k, std::move(text), std::move(caption)), value(unit) {}
  int32_t value = 0;
  void Show() const override;

 protected:
  size_t ExtraSize() const override { return 4; }
  void WriteExtra(qz::ByteWriter& w) const override { w.I32(value); }
  void ReadExtra(qz::ByteReader& r) override { value = r.I32(); }
};

// Kind 3: a message about the record `object` of the record store (a span
// entrance's rolling unit) and unit `value`.
class CPeObjMsgBlock : public CPeMsgBlock {
 public:
  CPeObjMsgBlock(int32_t unit = 0, int32_t record = 0, std::string text = {})
      : CPeMsgBlock(3, unit, std::move(text)), object(record) {}
  int32_t object = 0;
  void Show() const override;

 protected:
  size_t ExtraSize() const override { return 8; }
  void WriteExtra(qz::ByteWriter& w) const override {
    w.I32(object);
    w.I32(value);
  }
  void ReadExtra(qz::ByteReader& r) override {
    object = r.I32();
    value = r.I32();
  }
};

// How a block of kind 3 is shown: the span-entrance message of the freight
// windows, which the start-up sets once; a program without them (a test of
// this layer) shows the text on the message bar.
void SetPeObjBlockViewer(void (*viewer)(const CPeObjMsgBlock& block));
// How a block of kind 2 is shown: the information box about its unit,
// which the start-up sets once; without it the text goes to the message bar.
void SetPeBlockViewer(void (*viewer)(const CPeMsgBlock& block));

// The block of kind 1, 2 or 3 that the bytes hold; none for another kind or
// fewer than 4 bytes.
std::unique_ptr<CBaseMsgBlock> MsgBlockFromPacked(const uint8_t* data, size_t size);
// The block of a heap block as a workstation receives it: the 32-bit size
// of the data, then the data. None when the size names more bytes than
// came (a cut block) or the data holds no block; bytes after the data are
// not the block's.
std::unique_ptr<CBaseMsgBlock> MsgBlockFromSized(std::string_view heap);
// Shows the block the bytes hold (nothing for none): the handler of
// sub-kind 100.
void ShowPackedBlock(const uint8_t* data, size_t size);
