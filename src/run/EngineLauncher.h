#pragma once

#include "platform/IoError.h"

#include <QString>

// Starts the crawl engine in engineFolder on a project, detached, with workFolder as its working
// folder. The engine gets its arguments as a vector, never through a shell, so
// a project name with blanks or quotes stays one argument. Its output goes nowhere (the log has it).
// access, when not empty, is what an access file holds (user, password, headers, cookies): the engine
// is asked to read it from its standard input (--access-from-stdin) and gets it over a pipe, so that
// no secret is on its command line, in its environment or in a file.
// With resume, the engine goes on from the project's checkpoint (--resume, its second argument).
// Returns the engine's process id, or why the start failed.
IoResult<qint64> startEngine(const QString& engineFolder, const QString& workFolder, const QString& projectName,
                             const QByteArray& access = {}, bool resume = false);
