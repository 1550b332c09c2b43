#pragma once
// `CChooseThNumPeregon`: the spans on which the graph writes the train
// number on the threads of odd-numbered and of even-numbered trains. One
// row per span row of the station axis; a cell's state is an image of the
// check strip: 0 not in the list, 3 in it, 1 and 2 the same changed by the
// operator. OK writes both lists (THemGlobal::directionPairs, [ГИД]
// "НомераНечетных" and "НомераЧетных") only after a change.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "wl/rpcdialog.h"

namespace wl { class TListView; }

class CChooseThNumPeregon : public TRpcDialog {
 public:
  static constexpr unsigned kTemplate = 65;
  static constexpr int kCancelled = 108;
  // `stationName`: a station's display name (UTF-8; none or empty: "???").
  CChooseThNumPeregon(wl::TWindow* parent, THemGlobal& graph, std::function<std::string(int32_t)> stationName,
                      unsigned resId = kTemplate, wl::TModule* module = nullptr);
  ~CChooseThNumPeregon() override;

  void SetupWindow() override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

  struct Span {
    int32_t first = 0, second = 0;
    std::string firstName, secondName;  // at most 16 characters
    int odd = 0, even = 0;              // the two cells' images
  };
  const std::vector<Span>& Spans() const { return spans_; }
  bool Changed() const { return changed_; }
  // Column 1 (odd numbers) or 2 (even numbers) of a row.
  void ToggleCell(int row, int column);

 private:
  void Fill();
  void ShowCell(int row, int column);
  void CmOk();

  THemGlobal& g_;
  std::function<std::string(int32_t)> stationName_;
  std::vector<Span> spans_;
  wl::TListView* list_ = nullptr;
  bool changed_ = false;
  bool images_ = false;  // the check strip was loaded
};
