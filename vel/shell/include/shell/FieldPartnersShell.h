#pragma once
// Installs the shell's partners of the channel layer (Uart/FieldPartners.h)
// before the channels start.
void InstallFieldPartners();
