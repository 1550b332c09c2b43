// The colour dialog and the scalable font families.
#include "wl/colordialog.h"

#include <QColorDialog>
#include <QFontDatabase>

#include <algorithm>

#include "impl.h"

namespace wl {
namespace {

// When set, it answers in place of the dialog; an empty optional stands for cancelling.
std::function<std::optional<TColor>(const testing::ColorDialogRecord&)> g_colorHook;

// Red is in the low byte and blue in the third: 0x0000FF gives pure red.
QColor QtColorOf(TColor c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }
TColor WinColorOf(const QColor& c) { return Rgb(c.red(), c.green(), c.blue()); }

}  // namespace

// `color` changes only when a colour was accepted. The custom colours are input only, so edits
// made to them in the dialog do not come back to the caller.
bool ChooseColorDialog(THandle owner, TColor& color, const std::array<TColor, 16>& custom, unsigned flags) {
  if (g_colorHook) {
    const std::optional<TColor> answer = g_colorHook(testing::ColorDialogRecord{color, custom, flags});
    if (!answer) return false;
    color = *answer;
    return true;
  }
  // Bounded by both the array's 16 entries and the number of slots the toolkit offers.
  for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i) QColorDialog::setCustomColor(i, QtColorOf(custom[size_t(i)]));
  TWindow* parent = GetWindowPtr(owner);
  QColorDialog dialog(parent ? parent->Impl()->widget.data() : nullptr);
  if (flags & CC_RGBINIT) dialog.setCurrentColor(QtColorOf(color));
  dialog.setOption(QColorDialog::DontUseNativeDialog, true);
  if (dialog.exec() != QDialog::Accepted) return false;
  color = WinColorOf(dialog.selectedColor());
  return true;
}

// Lists each scalable family once, in the toolkit's order.
std::vector<std::string> ScalableFontFamilies() {
  std::vector<std::string> out;
  for (const QString& family : QFontDatabase::families()) {
    if (!QFontDatabase::isScalable(family)) continue;
    std::string name = family.toStdString();
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
  }
  return out;
}

namespace testing {

// An empty function brings the real dialog back.
void SetColorDialogHook(std::function<std::optional<TColor>(const ColorDialogRecord&)> hook) {
  g_colorHook = std::move(hook);
}

}  // namespace testing
}  // namespace wl
