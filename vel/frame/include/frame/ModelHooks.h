#pragma once
// The hooks by which the model's lower libraries reach the layers above
// them: the element events (Net/ElementModelCalls.h), the stations and
// memory that the networking exchanges (Net/NetModelCalls.h), the bells' outputs
// (frame/EventSounds.h) and the interlocking's occupancy events that the
// movement's waiting lists hear (movement/Waiting.h). The loading pass
// installs them once, first of all; a test that builds the model installs
// them the same way.
void InstallModelHooks();
