// The control-panel extension records written in their stored form, and
// their round trip through a caller's buffer.
#include <cstring>

#include "PultExtFields.h"
#include "movement/InitialState.h"
#include "qzlib/ByteImage.h"

namespace {

void WriteText(qz::ByteWriter& out, const std::string& text) {
  // The length counts the terminating zero: an empty text is 1 and a zero.
  out.U32(static_cast<uint32_t>(text.size() + 1));
  out.Bytes(text);
  out.U8(0);
}

void WriteNode(qz::ByteWriter& out, const PultExtNode& node) {
  struct {
    qz::ByteWriter& out;
    void Text(std::string& t) { WriteText(out, t); }
    void I32(int32_t& v) { out.I32(v); }
    void F64(double& v) { out.Record(v); }
  } io{out};
  // The field list takes its node by reference for both directions; the
  // writer changes nothing.
  PultExtNodeFields(io, const_cast<PultExtNode&>(node));
  out.U32(static_cast<uint32_t>(node.children.size()));
  for (const PultExtNode& child : node.children) WriteNode(out, child);
}

}  // namespace

void WritePultExtEntry(qz::ByteWriter& out, const PultExtEntry& entry) {
  WriteText(out, entry.header);
  WriteNode(out, entry.node);
}

bool PultExtToBuffer(const PultExtEntry& entry, uint8_t* buffer, size_t& capacity) {
  qz::ByteWriter out;
  WritePultExtEntry(out, entry);
  const std::string& bytes = out.Out();
  if (buffer == nullptr || bytes.size() >= capacity) {
    capacity = bytes.size();
    return false;
  }
  qz::CopyView(buffer, bytes);
  capacity = bytes.size();
  return true;
}

bool PultExtFromBuffer(PultExtEntry& entry, const uint8_t* bytes, size_t count) {
  qz::ByteReader in(bytes, count);
  return ReadPultExtEntry(in, entry);
}

void SetPultExtRect(PultExtNode& node, double left, double bottom, double right, double top) {
  if (!(right > left) || !(bottom > top)) return;
  node.left = left;
  node.top = top;
  node.height = bottom - top;
  node.width = right - left;
}
