#include "RuntimeState.h"

#include "SignRuntime.h"

void AddRuntimeState(SignRuntime& runtime, QJsonObject& state) {
  QJsonObject parameters;
  for (const ParameterKey& key : kParameterKeys)
    parameters[QString::fromLatin1(key.key.data(), static_cast<qsizetype>(key.key.size()))] =
        key.get(runtime.Parameters());
  state["parameters"] = parameters;
  // The intake counts from 1, as the window's packet counter does.
  state["packets"] = runtime.Intake().ConnectionsCounted();
  state["packetPort"] = runtime.Intake().Port();
}
