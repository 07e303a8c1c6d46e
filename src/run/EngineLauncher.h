#pragma once

#include "platform/IoError.h"

#include <QString>

// Starts the crawl engine in engineFolder on a project, detached, with workFolder as its working
// folder. The engine gets its arguments as a vector, never through a shell, so
// a project name with blanks or quotes stays one argument. Its output goes nowhere (the log has it).
// Returns the engine's process id, or why the start failed.
IoResult<qint64> startEngine(const QString& engineFolder, const QString& workFolder, const QString& projectName);
