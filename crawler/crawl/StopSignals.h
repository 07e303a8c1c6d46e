#pragma once

#include <QString>

// SIGINT and SIGTERM ask the engine to stop: the handler only notes the signal and wakes the crawl
// loop through a pipe, and the engine then leaves by its ordinary way out (log line, lock removed).
namespace StopSignals {

// Installs the handlers. Call once, before the crawl.
void install();
// Whether a stop was asked for.
bool requested();
// The name of the signal that asked, such as "SIGTERM"; empty when none did.
QString signalName();
// A descriptor that becomes readable when a stop is asked for, for the crawl loop's poll; -1 if none.
int wakeDescriptor();

} // namespace StopSignals
