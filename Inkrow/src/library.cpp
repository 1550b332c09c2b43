// libInkrow.so: the class PrnLstCtrl, which prints a report list view of
// the calling program, and the library's registration entry points.
#include "ListPrinter.h"

#include "com/Inkrow.h"
#include "com/bstr.h"
#include "com/server.h"
#include "wl/printer.h"
#include "wl/programlist.h"

#include <memory>
#include <string>

namespace inkrow {

namespace {

class PrnLstCtrl final : public com::ComObject<IPrnLstCtrl> {
 public:
  // Only stores its arguments, so the handle is not used until Print; a later call replaces all
  // four values.
  HRESULT InitObject(int32_t hListCtrl, int32_t nColCount, int32_t nLeftMargin, int32_t bHeader) override {
    list_ = static_cast<wl::THandle>(hListCtrl);
    settings_.columnCount = nColCount;
    settings_.leftMargin = nLeftMargin;
    // COM callers may pass 1 or -1 for true, so anything but 0 turns the headings on.
    settings_.headings = bHeader != 0;
    initialised_ = true;
    return S_OK;
  }

  // Runs the dialog and the printing before it returns. Cancel answers S_OK as well, so the caller
  // cannot tell it from a finished printout.
  HRESULT Print(BSTR strTitle, BSTR strCaption) override {
    if (!initialised_) return E_UNEXPECTED;
    // A null BSTR stands for an empty string in COM, so null is taken as no text.
    const std::string title = strTitle ? com::BstrTo1251(strTitle) : std::string();
    const std::string caption = strCaption ? com::BstrTo1251(strCaption) : std::string();
    wl::TPrinter printer;
    if (!printer.PrintDialog(nullptr, title)) return S_OK;
    wl::TPrintDC dc(printer);
    const wl::TProgramListView list(list_);
    PrintList(dc, list, settings_, title, caption);
    return S_OK;
  }

 private:
  wl::THandle list_ = wl::kNoHandle;
  ListPrintSettings settings_;
  bool initialised_ = false;
};

const com::ClassScript kClass{{CLSID_PrnLstCtrl, kPrnLstCtrlVersionProgId, "PrnLstCtrl Class", "Free"},
                              kPrnLstCtrlProgId,
                              std::nullopt,
                              LIBID_InkrowLib};

constexpr const char* kTypeLibHelp = "Inkrow 1.0 Type Library";

}  // namespace
}  // namespace inkrow

COM_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** ppv) {
  if (clsid == CLSID_PrnLstCtrl) return com::CreateClassFactory<inkrow::PrnLstCtrl>(riid, ppv);
  if (ppv) *ppv = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}
COM_EXPORT HRESULT DllCanUnloadNow() { return com::CanUnloadNow(); }
COM_EXPORT HRESULT DllRegisterServer() {
  // The type library goes first: if that fails, its code is returned and the class is not
  // registered.
  if (const HRESULT hr = com::RegisterTypeLib(LIBID_InkrowLib, inkrow::kTypeLibHelp); FAILED(hr)) return hr;
  return com::RegisterClassScript(inkrow::kClass, COM_THIS_LIBRARY);
}
COM_EXPORT HRESULT DllUnregisterServer() {
  // Both removals are tried whatever the first one gives; when both fail, the class's error is the
  // one returned.
  const HRESULT cls = com::UnregisterClassScript(inkrow::kClass);
  const HRESULT lib = com::UnregisterTypeLib(LIBID_InkrowLib);
  return FAILED(cls) ? cls : lib;
}
