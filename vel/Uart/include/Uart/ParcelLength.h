#pragma once
// The payload length of a parcel of a kind, as the black box stores and
// replays it: the channel layer's length rule over the bytes held (a text,
// kind 7, counts its terminator; an unknown kind gives 0).
#include <cstdint>

int ParcelLength(uint8_t kind, const uint8_t* payload, int available);
