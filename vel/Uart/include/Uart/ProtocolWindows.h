#pragma once
// The protocol viewers of the telecontrol, interlocking, system and rolling
// unit protocols, and the list window of the channel protocol. They come
// with their own work; until then each says it is not available.
namespace wl { class TWindow; }

void RunProtocolViewer(wl::TWindow* parent, const char* viewerClass);
// The channel protocol's list window with its title, or none.
wl::TWindow* NewChannelProtocolList(const char* title);
