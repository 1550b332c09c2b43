#pragma once
// Checksums of the system's files and protocols, and the data-file check.
#include <cstddef>
#include <cstdint>
#include <string>

// CRC-32 as in zlib and PKZIP (reflected polynomial 0xEDB88320, start
// 0xFFFFFFFF, final inversion). Length 0 gives 0.
uint32_t Crc32(const void* data, size_t length);
// CRC-16/CCITT-FALSE: polynomial 0x1021 not reflected, start 0xFFFF, no final step.
uint16_t Crc16Ccitt(const void* data, size_t length);
// Reflected polynomial 0x8408 with the caller's start value and no final step.
uint16_t Crc16Reflected(const void* data, size_t length, uint16_t start);

// CRC-32 of a whole file; false when the file cannot be opened, is empty or
// cannot be read whole.
bool FileCrc32(const std::string& path, uint32_t* crc);

// The CRC-32 of an edition of a data file that the program no longer accepts:
// the text "db_mns edition 0" (16 bytes), the record-store schema of the
// first, unversioned layout. A file with this CRC asks for an update rather
// than being reported as damaged.
inline constexpr uint32_t kOutdatedEditionCrc = 0xF0761F5Eu;

// Returns when the file's CRC-32 equals `expected`; otherwise stops the
// program with "Требуется обновление файла %s" (the outdated edition) or
// "Испорчен файл %s" (missing, empty, unreadable or another CRC).
void CheckFileCrc(const std::string& path, uint32_t expected);

// The byte with its bit order reversed.
uint8_t BitReverse8(uint8_t byte);
