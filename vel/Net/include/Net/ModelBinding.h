#pragma once
// The process's one binding to the teacher's server's model interface,
// shared by every client stub of Net/ModelInterface.h. It lives below the
// model so that the model's own calls of a remote routine (on a pupil's
// workstation) reach the binding without linking the server's dispatch.
#include "rpc/Client.h"
#include "rpc/Frame.h"

// The interface's identity: 05e75f44-5d71-4c20-a3ac-3248f9c82010, 1.0.
rpc::InterfaceId ModelInterfaceId();
rpc::Binding& ModelBinding();
