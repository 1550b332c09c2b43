#pragma once
// BlockviewLib 1.0: the mapped file block, libBlockview.so.
//
// A `MappedFile` maps one existing file whole and hands its bytes out as a
// memory block without copying them. A block always travels as the object's
// `IMappedFile` pointer typed as `IMemoryBlock`; its holder calls only
// GetBeginMemory, GetSize and Release. QueryInterface answers IUnknown and
// IMappedFile only (not IMemoryBlock).
#include "com/com.h"

#include <cstdint>

inline constexpr GUID LIBID_BlockviewLib = com::GuidLiteral("{66CC4E40-83DE-4388-8407-6FAC1718E10C}");
inline constexpr GUID APPID_Blockview = com::GuidLiteral("{182B5E91-2D24-4491-BF8E-F4B69A36D534}");
inline constexpr CLSID CLSID_MappedFile = com::GuidLiteral("{C9346BC9-32CE-4F4D-8652-7F1A6D916E3F}");
inline constexpr const char* kMappedFileProgId = "Blockview.MappedFile.1";
inline constexpr const char* kMappedFileIndependentProgId = "Blockview.MappedFile";

// "Interface for big block memory"
struct IMemoryBlock : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{451E9256-88E1-45B2-AA82-80B2D14AC3D3}");
  // The address of the first byte: S_OK while a view exists, otherwise null
  // and E_UNEXPECTED. E_POINTER for a null out pointer.
  virtual HRESULT GetBeginMemory(uint8_t** ppBegMem) = 0;
  // The open file's current size (asked of the file at every call): S_OK
  // while a view exists, otherwise 0 and E_UNEXPECTED. E_POINTER for null.
  virtual HRESULT GetSize(int32_t* pSize) = 0;
};

// "Interface for big block memory"
struct IMappedFile : IMemoryBlock {
  static constexpr IID iid = com::GuidLiteral("{605C0323-0D07-480B-9538-5E1F66A343BA}");
  // Each call first drops the file mapped before. S_OK on success (an empty
  // file too: it leaves no view), E_UNEXPECTED on any failure (missing file,
  // null path, not a regular file, larger than the 32-bit size allows).
  virtual HRESULT MapReadFile(BSTR fileName) = 0;   // read-only view
  virtual HRESULT MapWriteFile(BSTR fileName) = 0;  // writes reach the file
  virtual HRESULT MapCopyFile(BSTR fileName) = 0;   // writes stay private to the view
};
