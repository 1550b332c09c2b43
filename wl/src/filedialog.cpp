#include "wl/filedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include "impl.h"
#include "platform/codepage.h"
#include "wl/msgbox.h"
#include "wl/uicp.h"

namespace wl {

namespace {

std::function<std::optional<std::string>(const testing::FileDialogRecord&)> g_fileHook;
std::function<void(const testing::FileDialogDriver&)> g_shownHook;

QString PathToQt(const std::string& path1251) { return FromUtf8(plat::ToUtf8(path1251)); }

// One name filter as Qt reads it: "description (patterns)". Qt takes the
// patterns from the last parentheses, so a description that already ends
// with its own patterns gets them replaced rather than repeated. "*.*"
// means every file (names without a dot too).
QString QtNameFilter(const FileFilter& f) {
  QStringList given, patterns;
  for (const QString& p : FromCp(f.patterns).split(';', Qt::SkipEmptyParts)) {
    const QString trimmed = p.trimmed();
    if (trimmed.isEmpty()) continue;
    given << trimmed;
    patterns << (trimmed == "*.*" ? QStringLiteral("*") : trimmed);
  }
  QString description = FromCp(f.description).trimmed();
  static const QRegularExpression ownPatterns(QStringLiteral("^(.*\\S)\\s*\\(([^()]*)\\)$"));
  const QRegularExpressionMatch m = ownPatterns.match(description);
  if (m.hasMatch() && m.captured(2).split(QRegularExpression("[;\\s]+"), Qt::SkipEmptyParts) == given)
    description = m.captured(1);
  return description + " (" + patterns.join(' ') + ")";
}

}  // namespace

std::vector<FileFilter> ParseFileFilter(const std::string& filter) {
  std::vector<FileFilter> out;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < filter.size()) {
    size_t bar = filter.find('|', start);
    if (bar == std::string::npos) bar = filter.size();
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  for (size_t i = 0; i + 1 < parts.size(); i += 2)
    if (!parts[i + 1].empty()) out.push_back({parts[i], parts[i + 1]});
  return out;
}

namespace {

// The open and the save dialog: the same dialog, its accept mode apart.
std::string FileDialog(THandle owner, const std::string& folder, const std::string& defaultExtension,
                       const std::string& filter, unsigned flags, bool save) {
  if (g_fileHook) {
    if (std::optional<std::string> answer = g_fileHook({folder, defaultExtension, filter, flags, save})) return *answer;
  }
  EnsureToolkit();
  TWindow* ownerWindow = GetWindowPtr(owner);
  for (;;) {
    QFileDialog dialog(ownerWindow ? ownerWindow->Impl()->widget.data() : nullptr);
    // The toolkit's own dialog: it looks the same on every desktop and runs
    // in the program's event loop like every other dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // A save asks before it replaces an existing file (the toolkit's own
    // question).
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(!save && (flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!folder.empty()) dialog.setDirectory(PathToQt(folder));
    if (!defaultExtension.empty()) dialog.setDefaultSuffix(FromCp(defaultExtension));
    QStringList nameFilters;
    for (const FileFilter& f : ParseFileFilter(filter)) nameFilters << QtNameFilter(f);
    if (!nameFilters.isEmpty()) dialog.setNameFilters(nameFilters);

    if (g_shownHook) {
      testing::FileDialogDriver driver;
      QFileDialog* d = &dialog;
      driver.choose = [d](const std::string& utf8Path) {
        d->selectFile(FromUtf8(utf8Path));
        QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);  // as the Open button does
      };
      driver.cancel = [d] { d->reject(); };
      for (const QString& f : nameFilters) driver.nameFilters.push_back(f.toStdString());
      auto hook = g_shownHook;
      QTimer::singleShot(0, &dialog, [hook, driver] { hook(driver); });
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return {};
    const std::string utf8 = chosen.front().toStdString();
    const std::string narrow = plat::FromUtf8(utf8);
    // A name with letters the program's code page lacks could not be opened
    // again by the narrow path: say so and ask again.
    if (plat::ToUtf8(narrow) == utf8) return narrow;
    MessageBox(owner, Cp1251ToUi("Имя файла содержит буквы, которых нет в кодировке программы. Выберите другой файл.").c_str(),
               Cp1251ToUi("Внимание!").c_str(), MB_OK | MB_ICONEXCLAMATION);
  }
}

}  // namespace

std::string OpenFileDialog(THandle owner, const std::string& folder, const std::string& defaultExtension,
                           const std::string& filter, unsigned flags) {
  return FileDialog(owner, folder, defaultExtension, filter, flags, false);
}

std::string SaveFileDialog(THandle owner, const std::string& folder, const std::string& defaultExtension,
                           const std::string& filter, unsigned flags) {
  return FileDialog(owner, folder, defaultExtension, filter, flags, true);
}

namespace testing {

void SetFileDialogHook(std::function<std::optional<std::string>(const FileDialogRecord&)> hook) {
  g_fileHook = std::move(hook);
}

void SetFileDialogShownHook(std::function<void(const FileDialogDriver&)> hook) { g_shownHook = std::move(hook); }

}  // namespace testing
}  // namespace wl
