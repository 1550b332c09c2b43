#pragma once
// The model's answers to the station-memory exchange and the station rights
// (Net/NetModel.h): the composition's stations, the model memory, the
// simulation's seconds and its command road. The start-up installs them
// once, before anything is loaded, and so does every test that builds the
// model as the program does.
void InstallNetModel();
