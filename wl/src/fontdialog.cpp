// The font dialog and the folder browser over the toolkit's dialogs.
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>

#include "impl.h"
#include "wl/fontdialog.h"

namespace wl {

namespace {

// Asks the user for a font and a colour, or for a folder, converting between the program's narrow
// text and Qt's strings on the way in and out. A hook set through the testing functions answers in
// place of the toolkit's dialog. ChooseFont writes to the caller's choice only once a font is
// confirmed, so a cancel leaves it untouched.
std::function<std::optional<TFontChoice>(const TFontChoice&)> g_fontHook;
std::function<std::optional<std::string>(const testing::FolderBrowserRecord&)> g_folderHook;

QWidget* OwnerOf(THandle owner) {
  TWindow* w = GetWindowPtr(owner);
  return w ? w->Impl()->widget.data() : nullptr;
}

}  // namespace

bool ChooseFont(THandle owner, TFontChoice& choice) {
  if (g_fontHook) {
    std::optional<TFontChoice> answer = g_fontHook(choice);
    if (!answer) return false;
    choice = *answer;
    return true;
  }
  QFont initial(FromCp(choice.font.face));
  // Only the size of the height counts, not its sign; 0 leaves Qt's default size, since a pixel
  // size must be above 0.
  if (choice.font.height != 0) initial.setPixelSize(std::abs(choice.font.height));
  // Weights are reduced to two steps, so one between normal and bold comes back as normal or bold.
  initial.setWeight(choice.font.weight >= FW_BOLD ? QFont::Bold : QFont::Normal);
  initial.setItalic(choice.font.italic);
  initial.setUnderline(choice.font.underline);
  initial.setStrikeOut(choice.font.strikeOut);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, initial, OwnerOf(owner));
  if (!ok) return false;
  choice.font.face = ToCp(chosen.family());
  // Qt gives -1 as the pixel size of a font set in points; 12 points at 96 dots per inch make 16
  // pixels, stored as -16.
  const int pixels = chosen.pixelSize() > 0 ? chosen.pixelSize() : static_cast<int>(chosen.pointSizeF() * 96 / 72 + 0.5);
  choice.font.height = -pixels;
  choice.font.weight = chosen.bold() ? FW_BOLD : FW_NORMAL;
  choice.font.italic = chosen.italic();
  choice.font.underline = chosen.underline();
  choice.font.strikeOut = chosen.strikeOut();
  // The toolkit's font dialog has no colour of its own: the colour dialog
  // follows it, and its cancel keeps the colour.
  const QColor color = QColorDialog::getColor(ToQColor(choice.color), OwnerOf(owner));
  if (color.isValid()) choice.color = FromQColor(color);
  return true;
}

std::optional<std::string> BrowseForFolder(THandle owner, const std::string& title, const std::string& start) {
  // The hook gets the title as UTF-8 but the start folder unchanged, and its empty answer counts
  // as a cancel.
  if (g_folderHook) return g_folderHook({FromCp(title).toStdString(), start});
  std::string folder = start;
  // Qt's paths use forward slashes; the chosen folder is returned with them too.
  for (char& c : folder)
    if (c == '\\') c = '/';
  const QString chosen = QFileDialog::getExistingDirectory(OwnerOf(owner), FromCp(title), FromCp(folder));
  if (chosen.isEmpty()) return std::nullopt;
  return ToCp(chosen);
}

namespace testing {
void SetFontDialogHook(std::function<std::optional<TFontChoice>(const TFontChoice&)> hook) {
  g_fontHook = std::move(hook);
}
void SetFolderBrowserHook(std::function<std::optional<std::string>(const FolderBrowserRecord&)> hook) {
  g_folderHook = std::move(hook);
}
}  // namespace testing

}  // namespace wl
