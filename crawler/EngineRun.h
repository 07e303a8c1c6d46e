#pragma once

#include "EngineOptions.h"

// One run of the engine on a project file, from taking the lock file to removing it: reads the
// project, opens the log, crawls, writes the reports and the summary sentence. Runs in the working
// folder, which holds the lock file, the log pointer and the folders the project names.
ExitStatus runEngine(const EngineOptions& options);
