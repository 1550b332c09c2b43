/*
 * Builds the model interface's id, version 1.0, and hands out one binding shared by all callers.
 */
#include "Net/ModelBinding.h"

rpc::InterfaceId ModelInterfaceId() {
  rpc::InterfaceId id;
  rpc::ParseUuid("05e75f44-5d71-4c20-a3ac-3248f9c82010", id.uuid);
  id.major = 1;
  id.minor = 0;
  return id;
}

rpc::Binding& ModelBinding() {
  static rpc::Binding binding(ModelInterfaceId());
  return binding;
}
