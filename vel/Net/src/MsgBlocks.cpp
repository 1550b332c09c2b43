#include "Net/MsgBlocks.h"

#include <atomic>
#include <cstring>

#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/timedbox.h"

namespace {

// The text at the reader's place up to its zero, or up to the end of the
// bytes when no zero comes; the reader moves past the zero.
std::string TextAt(qz::ByteReader& r) {
  const std::string_view rest = r.View(r.Left());
  const size_t end = rest.find('\0');
  return std::string(rest.substr(0, end));
}

}  // namespace

std::vector<uint8_t> CBaseMsgBlock::Pack() const {
  if (text.empty() && caption.empty()) return {};
  qz::ByteWriter w;
  w.I32(kind);
  WriteExtra(w);
  w.Bytes(text.c_str(), text.size() + 1);
  if (!caption.empty()) w.Bytes(caption.c_str(), caption.size() + 1);
  const std::string& out = w.Out();
  return std::vector<uint8_t>(out.begin(), out.end());
}

void CBaseMsgBlock::Unpack(const uint8_t* data, size_t size) {
  kind = 0;
  text.clear();
  caption.clear();
  if (!data || size < 4) return;
  qz::ByteReader head(data, size);
  kind = head.I32();
  ReadExtra(head);
  const size_t textAt = 4 + ExtraSize();
  qz::ByteReader r(textAt < size ? data + textAt : nullptr, textAt < size ? size - textAt : 0);
  text = TextAt(r);
  // A caption takes at least one character and its zero after the text's.
  const size_t captionAt = textAt + text.size() + 1;
  if (captionAt + 2 <= size) {
    qz::ByteReader c(data + captionAt, size - captionAt);
    caption = TextAt(c);
  }
  if (caption.empty()) {
    // Without a language pack there is no default caption: the block keeps none.
    const char* fallback = ResourceText(kTextDriverMessageCaption).narrow;
    if (fallback) caption = fallback;
  }
}

void CTxtMsgBlock::Show() const {
  if (kind != 1) return;
  TimedMessageBox(wl::kNoHandle, text.c_str(), caption.c_str(), 0x40, -1, 0, 0);
}

// The rolling-unit information dialog comes with the train windows; until
// then the message goes to the message bar.
namespace {
std::atomic<void (*)(const CPeMsgBlock&)> g_peViewer{nullptr};
std::atomic<void (*)(const CPeObjMsgBlock&)> g_peObjViewer{nullptr};
}  // namespace

void SetPeBlockViewer(void (*viewer)(const CPeMsgBlock& block)) { g_peViewer = viewer; }

void CPeMsgBlock::Show() const {
  if (auto viewer = g_peViewer.load()) viewer(*this);
  else Mprintf("%s: %s (единица %d)", caption.c_str(), text.c_str(), value);
}

void SetPeObjBlockViewer(void (*viewer)(const CPeObjMsgBlock& block)) { g_peObjViewer = viewer; }

void CPeObjMsgBlock::Show() const {
  if (kind != 3) return;
  if (auto viewer = g_peObjViewer.load()) viewer(*this);
  else Mprintf("%s (единица %d, запись %d)", text.c_str(), value, object);
}

std::unique_ptr<CBaseMsgBlock> MsgBlockFromPacked(const uint8_t* data, size_t size) {
  if (!data || size < 4) return nullptr;
  int32_t kind = 0;
  std::memcpy(&kind, data, 4);
  std::unique_ptr<CBaseMsgBlock> block;
  switch (kind) {
    case 1: block = std::make_unique<CTxtMsgBlock>(); break;
    case 2: block = std::make_unique<CPeMsgBlock>(); break;
    case 3: block = std::make_unique<CPeObjMsgBlock>(); break;
    default: return nullptr;
  }
  block->Unpack(data, size);
  return block;
}

std::unique_ptr<CBaseMsgBlock> MsgBlockFromSized(std::string_view heap) {
  qz::ByteReader in(heap);
  const uint32_t size = in.U32();
  if (!in.ok() || size > in.Left()) return nullptr;
  const std::string_view data = in.View(size);
  return MsgBlockFromPacked(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

void ShowPackedBlock(const uint8_t* data, size_t size) {
  if (const std::unique_ptr<CBaseMsgBlock> block = MsgBlockFromPacked(data, size)) block->Show();
}
