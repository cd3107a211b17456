// The Windows layer's declarations, all areas. Each area has its own header
// under win/; test hooks are under kw/ and never included from here.
#pragma once

#include "win/base.h"
#include "win/handle.h"
#include "win/memory.h"
#include "win/sync.h"
#include "win/wstr.h"

#include "win/file.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/module.h"
#include "win/resource.h"
#include "win/eventlog.h"
#include "win/seh.h"
#include "win/thread.h"
#include "win/version.h"
#include "win/shell.h"
#include "win/gdi.h"
#include "win/spooler.h"
#include "win/winddi.h"
#include "win/net.h"
#include "win/printers.h"
#include "win/monitor.h"
#include "win/user.h"
#include "win/printui.h"
