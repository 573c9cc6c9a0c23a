#pragma once
// What a running sign knows beyond its engine, for its state.json: the
// parameter memory ("parameters", keyed as the settings file keys it), the
// packets taken ("packets") and the packet port ("packetPort").
#include <QJsonObject>

class SignRuntime;

void AddRuntimeState(SignRuntime& runtime, QJsonObject& state);
