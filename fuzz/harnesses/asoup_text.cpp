// ASOUP texts from the information centre, matched against templates of
// the train-operation and cancel messages (those of the sample lesson),
// and the template language itself: any bytes as a text and as a template
// file. A parsed message's binary form reads back to the same message.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Asoup_lang/AsoupMatch.h"
#include "Asoup_lang/AsoupTemplates.h"
#include "Asoup_lang/AsoupTrainInfo.h"
#include "fuzz_support.h"

namespace {

const AsoupTemplateList& Templates() {
  static const AsoupTemplateList list = [] {
    AsoupTemplateList l;
    BuildAsoupTemplates(SplitAsoupTemplateLines(
                            "(:1042\n\"код станции\",5\n\"нoмep пoeздa\",4\n\"индeкc пoeздa\" (\n"
                            "\"cтaнция фopмиpoвaния\",4\n\"нoмep cocтaвa\",3\n\"cтaнция нaзнaчeния\",4\n)\n"
                            "\"кoд oпepaции\",1-2\n\"дaтa и вpeмя coвepшeния oпepaции\" (\n\"дeнь\",2\n\"мecяц\",2\n"
                            "\"чacы\",2\n\"минуты\",2\n)\n[\n\"нoмep лoкoмoтивa\",*5\n]\n\"парк\",1-2\n\"путь\",1-3\n"
                            "\"тяжеловесные\",2\n[Ю1\n\"индeкc пoeздa\",0-20\n\"нoмep пoeздa\",4\n]\n:)\n"
                            "(:333\n\"код отменяемого сообщения\",4\n\"код станции\",5\n\"нoмep пoeздa\",4\n:)\n"),
                        l);
    return l;
  }();
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  AsoupMessageBatch batch(text, Templates());
  for (const auto& m : batch.messages) {
    FUZZ_CHECK(m->valid && m->code != "333");
    qz::ByteWriter out;
    m->AppendTo(out);
    qz::ByteReader in(out.Out());
    const std::unique_ptr<AsoupMessage> back = AsoupMessage::ReadFrom(in);
    FUZZ_CHECK(back->FlattenFields() == m->FlattenFields());
    AsoupTrainRecord record;
    AsoupToTrainRecord(*m, record, 1725264300);
  }
  for (const auto& c : batch.cancels)
    for (const auto& m : batch.messages) c->IsCancelOf(*m);

  AsoupTemplateList own;
  try {
    BuildAsoupTemplates(SplitAsoupTemplateLines(text), own);
  } catch (const ParseError& e) {
    FUZZ_CHECK(e.code >= 500 && e.code <= 523);
  }
  AsoupMessageBatch again(text, own);
  return 0;
}
