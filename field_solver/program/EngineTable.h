#pragma once

#include "Session.h"

// The engines this build of orlaRun carries, as the session's solver dispatch reaches them.
SessionEngines orlaEngineTable();
