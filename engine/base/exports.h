// Calling convention of the engine's exports and of every callback that the
// system or a client calls: 32-bit callers may hand over a 4-byte aligned stack.
#pragma once

#define OVAPI __stdcall
#define OV_ENTRY extern "C" __attribute__((force_align_arg_pointer))
#define OV_CALLBACK __attribute__((force_align_arg_pointer))
