// Only the Windows names of the interface library are exported.
#pragma once
#define KADU_UI_EXPORT extern "C" __attribute__((visibility("default")))
