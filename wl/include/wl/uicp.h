#pragma once
// The interface code page and the built-in translations of the program's
// own texts.
//
// Texts that the program holds itself are Russian; with the Latvian
// interface the built-in table gives their Latvian forms. The 8-bit forms
// are 1251 (Russian) or 1257 (Latvian). GUI thread only.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/registry.h"

// 1257 when the current language (CurrentLanguageId) is Latvian, else 1251.
unsigned UiCodePage();
// The language of the built-in translations (0 until a language is loaded
// or a conversion asks the system); the setter returns the previous one.
uint16_t BuiltinTranslationLanguage();
uint16_t SetBuiltinTranslationLanguage(uint16_t primaryLanguage);

// The Latvian text of the first row whose Russian text equals `text` when
// the translation language is 38; otherwise (or without a row) the text.
std::u16string TranslateBuiltinText(const std::u16string& text);
// Translated, then in 1257 (translation language 38) or 1251.
std::string ToUiCodePage(const std::u16string& text);
// A 1251 text through ToUiCodePage.
std::string Cp1251ToUi(const std::string& text);
// With 25: the Russian text of a Latvian one; with 38: the Latvian text of a
// Russian one; otherwise, or without a row, the text itself.
std::u16string TranslatePair(const std::u16string& text, uint16_t primaryLanguage);
// A copy of `text` (1251); with translation language 38 the first place of
// the fragment's 1251 form is replaced by its Latvian form in 1257.
std::string LocaliseFragment(const std::string& text, const std::u16string& fragment);
// Converts exactly `length` bytes of 866 text (zeros included) to 1251 into
// `target` (which may be `source`): a fixed-width field keeps its width and
// zero padding; a full field gets no terminating zero.
void Cp866ToUi(const char* source, char* target, size_t length);

// Registry reads for callers that work with 1251 texts, with the results of
// the registry's wide interface: size none or 0 gives 2 without reading; a
// value larger than `*size` wide characters gives 234 and leaves `data`
// untouched; a DWORD asked with `type` is copied as *size bytes; anything
// else arrives as 1251 text, zero-filled to *size bytes.
long RegQueryValueCp1251(const plat::RegKey& key, const char* valueName, uint32_t* type, void* data, uint32_t* size);
// One value by index: name into `name` (nameSize characters) and data into
// `data` (dataSize bytes), both as 1251 text.
long RegEnumValueCp1251(const plat::RegKey& key, uint32_t index, char* name, uint32_t nameSize, uint32_t* type,
                        void* data, uint32_t dataSize);
// The bounded copy both use: zero-fills `buffer` and stores the 1251 form
// of `text`, at most `size` bytes.
void CopyWideToCp1251(const std::u16string& text, char* buffer, size_t size);
