#pragma once

#include "platform/IoError.h"

#include <QString>

// Starts the crawl engine in engineFolder on a project, detached, with the current folder (the work
// folder) as its working folder. The engine gets its arguments as a vector, never through a shell, so
// a project name with blanks or quotes stays one argument. Returns why the start failed, if it did.
IoStatus startEngine(const QString& engineFolder, const QString& projectName);
